/*
 * Turns the host window's mouse, keyboard, focus and keyboard-cue messages into events for the
 * controls of one paint host. Mouse messages are decoded into MouseInput and dispatched by
 * HandleMouse to one handler each, which hit-test with the host's ControlAt and keep the hovered,
 * pressed, captured and focused controls in members. Keys go to the focused control, while
 * PreTranslateKey takes Tab for focus movement and Alt characters for shortcuts first, and
 * HandleUiState keeps the focus and accelerator cue state for top-level windows. Since any
 * delivered event can destroy controls, handlers hold targets in CControlWatch and read them back
 * after delivery, and Forget clears every member that points to a control being destroyed.
 */
#include "ui/window/InputRouter.h"

#include <windowsx.h>
#include <wctype.h>

#include "ui/window/ControlUI.h"
#include "ui/window/ControlWatch.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

void Deliver(CControlUI* control, UIEvent& event) {
  // A null control is skipped, which is what a CControlWatch yields once its control has been
  // destroyed during an earlier delivery.
  if (control != nullptr) {
    control->HandleEvent(event);
  }
}

// State of one tab-stop walk: focus is the current focus, last the latest tab stop seen before it,
// forward the direction and nextIsIt whether focus has been passed.
struct TabSearch {
  CControlUI* focus;
  CControlUI* last;
  bool forward;
  bool nextIsIt;
};

// Forward, the first tab stop after focus is returned; backward, reaching focus returns the tab
// stop seen just before it. With tab stops A, B, C and focus B, forward returns C and backward
// returns A; with no focus, the first tab stop is returned. The focus itself need not be a tab
// stop.
CControlUI* FindTabStop(CControlUI* control, void* data) {
  TabSearch* search = static_cast<TabSearch*>(data);
  if (control == search->focus) {
    if (search->forward) {
      search->nextIsIt = true;
      return nullptr;
    }
    return search->last;
  }
  if ((control->ControlFlags() & ControlFlagTabStop) == 0) {
    return nullptr;
  }
  search->last = control;
  return search->nextIsIt || search->focus == nullptr ? control : nullptr;
}

struct ShortcutSearch {
  wchar_t key;
  bool pickNext;
};

CControlUI* FindShortcut(CControlUI* control, void* data) {
  // The first visible control whose uppercased shortcut matches sets pickNext, and from then on
  // the first visible control that is not a label is returned, so a label's shortcut lands on a
  // later control.
  ShortcutSearch* search = static_cast<ShortcutSearch*>(data);
  if (!control->IsVisible()) {
    return nullptr;
  }
  if (towupper(control->Shortcut()) == search->key) {
    search->pickNext = true;
  }
  const wchar_t* controlClass = control->ControlClass();
  const bool isLabel = controlClass != nullptr && wcsstr(controlClass, L"Label") != nullptr;
  return search->pickNext && !isLabel ? control : nullptr;
}

// A rich-edit control that wants the Tab key answers its "WantTab" interface.
bool AcceptsTab(CControlUI* control) {
  const wchar_t* controlClass = control->ControlClass();
  return controlClass != nullptr && wcsstr(controlClass, L"RichEdit") != nullptr &&
         control->FindInterface(L"WantTab") != nullptr;
}

}  // namespace

// ---- Decoding ----

MouseInput MouseInput::Decode(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Zero-initialised so fields a message does not use read as zero.
  MouseInput input = {};
  input.msg = msg;
  input.point = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Wheel and context-menu messages carry screen coordinates; the others are already relative to
  // the client area.
  if (msg == WM_MOUSEWHEEL || msg == WM_CONTEXTMENU) {
    ScreenToClient(window, &input.point);
  }
  input.wParam = wParam;
  input.lParam = lParam;
  input.buttons = GET_KEYSTATE_WPARAM(wParam);
  input.wheelDelta = msg == WM_MOUSEWHEEL ? GET_WHEEL_DELTA_WPARAM(wParam) : 0;
  return input;
}

// The same messages HandleMouse dispatches; any other message is left to the caller.
bool MouseInput::IsMouseMessage(UINT msg) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

// ---- State and binding ----

CInputRouter::CInputRouter(CPaintHost& host) : m_host(host) {}

void CInputRouter::Capture() {
  SetCapture(m_host.WindowHandle());
  // m_captured records whether this router holds the mouse capture; Release clears it, and Forget
  // releases it when the pressed control goes away.
  m_captured = true;
}

void CInputRouter::Release() {
  ReleaseCapture();
  m_captured = false;
}

void CInputRouter::WindowChanged() {
  // A new window holds neither capture nor tracking, so the next mouse move calls TrackMouseEvent
  // again.
  m_captured = false;
  m_mouseTracking = false;
}

void CInputRouter::ResetForNewRoot() {
  // Focus is cleared first, so the old focused control still gets its kill-focus event before the
  // other pointers are dropped.
  FocusControl(nullptr, true);
  m_keyDownControl = nullptr;
  m_hover = nullptr;
  m_pressed = nullptr;
  m_toolTip.Forget(nullptr);
}

void CInputRouter::Forget(CControlUI* control) {
  if (m_keyDownControl == control) m_keyDownControl = nullptr;
  if (m_hover == control) m_hover = nullptr;
  if (m_pressed == control) {
    // Nothing would release the capture of a control that is gone.
    m_pressed = nullptr;
    if (m_captured) {
      Release();
    }
  }
  if (m_focused == control) m_focused = nullptr;
  m_toolTip.Forget(control);
  // A control destroyed by other means than DeleteSelf must not stay listed either.
  RemoveFirst(m_leaveListeners, control);
}

void CInputRouter::AddLeaveListener(CControlUI* control) {
  // Null and duplicate registrations are ignored, so each control is listed once.
  if (control != nullptr && m_leaveListeners.Find(control) < 0) {
    m_leaveListeners.Add(control);
  }
}

void CInputRouter::RemoveLeaveListener(CControlUI* control) {
  RemoveFirst(m_leaveListeners, control);
}

// ---- Mouse ----

bool CInputRouter::HandleMouse(const MouseInput& input) {
  switch (input.msg) {
    case WM_MOUSEMOVE: return OnMouseMove(input);
    case WM_MOUSEHOVER: return OnMouseHover(input);
    case WM_MOUSELEAVE: return OnMouseLeave();
    case WM_LBUTTONDOWN: return OnButtonDown(input);
    case WM_LBUTTONDBLCLK: return OnDoubleClick(input);
    case WM_LBUTTONUP: return OnButtonUp(input);
    case WM_RBUTTONDOWN: return OnRightButtonDown(input);
    case WM_RBUTTONUP: return OnRightButtonUp(input);
    case WM_CONTEXTMENU: return OnContextMenu(input);
    case WM_MOUSEWHEEL: return OnMouseWheel(input);
    default: return false;
  }
}

void CInputRouter::TrackPosition(const MouseInput& input) {
  // Hover, leave and right-button messages do not update the stored mouse position.
  switch (input.msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      m_mousePosition = input.point;
      break;
    default:
      break;
  }
}

// TrackMouseEvent reports hover and leave once each; m_mouseTracking stops every move from arming
// it again until one of those messages clears the flag.
void CInputRouter::StartTracking() {
  TRACKMOUSEEVENT track = {};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_HOVER | TME_LEAVE;
  track.hwndTrack = m_host.WindowHandle();
  track.dwHoverTime = m_toolTip.HoverTime();
  TrackMouseEvent(&track);
  m_mouseTracking = true;
}

bool CInputRouter::OnMouseMove(const MouseInput& input) {
  if (m_host.Root() == nullptr) {
    return false;
  }
  if (!m_mouseTracking) {
    StartTracking();
  }
  m_mousePosition = input.point;
  CControlUI* control = m_host.ControlAt(input.point);
  // A control that belongs to another host gets no events from this window.
  if (control != nullptr && control->Host() != &m_host) {
    return false;
  }
  UIEvent event = MakeUIEvent(UIEventKind::MouseMove, nullptr, input.point, input.wParam, input.lParam, CurrentKeyState());
  // The watch is created before ChangeHover, since the leave and enter handlers can delete the
  // control under the cursor.
  CControlWatch watch(&m_host, control);
  // While captured the hover stays where it was, and a pressed control receives every move, as in
  // a drag.
  if (!m_captured) {
    ChangeHover(control, event);
  }
  if (m_pressed != nullptr) {
    event.sender = m_pressed;
    Deliver(m_pressed, event);
  } else if (watch.Get() != nullptr) {
    event.sender = watch.Get();
    Deliver(watch.Get(), event);
  }
  return false;
}

void CInputRouter::ChangeHover(CControlUI* control, const UIEvent& event) {
  CControlWatch watch(&m_host, control);
  // The leave listeners get the leave event before the old hover control does, and the tooltip is
  // hidden after both.
  if (m_hover != nullptr && watch.Get() != m_hover) {
    UIEvent leave = event;
    leave.kind = UIEventKind::MouseLeave;
    leave.sender = m_hover;
    VisitListed(m_leaveListeners, [&leave](void* listener) {
      Deliver(static_cast<CControlUI*>(listener), leave);
      return false;
    });
    Deliver(m_hover, leave);
    m_hover = nullptr;
    m_toolTip.Hide();
  }
  CControlUI* entered = watch.Get();
  if (entered != nullptr && entered != m_hover) {
    UIEvent enter = event;
    enter.kind = UIEventKind::MouseEnter;
    enter.sender = entered;
    Deliver(entered, enter);
    // Re-read from the watch, so a control deleted by its own enter handler is not kept as hover.
    m_hover = watch.Get();
  }
}

bool CInputRouter::OnMouseHover(const MouseInput& input) {
  if (m_host.Root() == nullptr) {
    return false;
  }
  // A hover message ends the tracking started by StartTracking, so the next move arms it again.
  m_mouseTracking = false;
  CControlUI* control = m_host.ControlAt(input.point);
  if (control == nullptr) {
    return false;
  }
  CControlWatch watch(&m_host, control);
  // The hover event goes to the current hover control, while the tooltip is shown for the control
  // under the point.
  if (m_hover != nullptr) {
    UIEvent event = MakeUIEvent(UIEventKind::MouseHover, m_hover, input.point, input.wParam, input.lParam,
                                CurrentKeyState());
    Deliver(m_hover, event);
  }
  if (watch.Get() != nullptr) {
    m_toolTip.Show(m_host.WindowHandle(), watch.Get(), input.point);
  }
  return true;
}

bool CInputRouter::OnMouseLeave() {
  if (m_host.Root() == nullptr) {
    return false;
  }
  m_toolTip.Hide();
  if (m_mouseTracking) {
    // The mouse may have left for a native child window only: a move to where it is now (or to
    // nowhere) lets the hover follow.
    const HWND window = m_host.WindowHandle();
    POINT cursor;
    GetCursorPos(&cursor);
    RECT windowRect;
    GetWindowRect(window, &windowRect);
    // The move message uses the cursor's client position only when the window is active, not
    // minimized and the cursor is over its client area; otherwise -1 gives the point (-1, -1),
    // outside the client area.
    LPARAM movePoint = -1;
    if (!IsIconic(window) && GetActiveWindow() == window && PtInRect(&windowRect, cursor) &&
        SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) == HTCLIENT) {
      ScreenToClient(window, &cursor);
      movePoint = MAKELPARAM(cursor.x, cursor.y);
    }
    SendMessageW(window, WM_MOUSEMOVE, 0, movePoint);
    m_mouseTracking = false;
  }
  return false;
}

CControlUI* CInputRouter::PressTarget(POINT point) {
  m_mousePosition = point;
  // Pressing a button gives the window keyboard focus unless the host is marked as not activating.
  if (!m_host.NoActivate()) {
    SetFocus(m_host.WindowHandle());
  }
  CControlUI* control = m_host.ControlAt(point);
  return control != nullptr && control->Host() == &m_host ? control : nullptr;
}

bool CInputRouter::OnButtonDown(const MouseInput& input) {
  // A mouse press hides the focus cue again, unless the user has asked to see keyboard cues
  // always.
  ChangeUiState(UIS_SET);
  CControlUI* control = PressTarget(input.point);
  if (control == nullptr) {
    return false;
  }
  CControlWatch watch(&m_host, control);
  // m_pressed is set before RequestFocus, so if a focus handler deletes the control Forget clears
  // it, and capture is taken only for a control that survived.
  m_pressed = control;
  control->RequestFocus();
  if (watch.Get() == nullptr) {
    return false;
  }
  Capture();
  UIEvent event = MakeUIEvent(UIEventKind::ButtonDown, control, input.point, input.wParam, input.lParam, input.buttons);
  Deliver(control, event);
  return false;
}

bool CInputRouter::OnDoubleClick(const MouseInput& input) {
  CControlUI* control = PressTarget(input.point);
  if (control == nullptr) {
    return false;
  }
  CControlWatch watch(&m_host, control);
  Capture();
  UIEvent event = MakeUIEvent(UIEventKind::DoubleClick, control, input.point, input.wParam, input.lParam, input.buttons);
  Deliver(control, event);
  // Taken from the watch after delivery, so a control deleted by its double-click handler is not
  // left as pressed.
  m_pressed = watch.Get();
  return false;
}

bool CInputRouter::OnButtonUp(const MouseInput& input) {
  m_mousePosition = input.point;
  if (m_pressed != nullptr) {
    // Capture is released before the handler runs, so the button-up handler always runs without
    // capture.
    Release();
    LetGoPressed(UIEventKind::ButtonUp, input);
  }
  return false;
}

void CInputRouter::LetGoPressed(int kind, const MouseInput& input) {
  CControlUI* control = m_pressed;
  // m_pressed is cleared before delivery, so a handler sees no pressed control and any press it
  // starts is kept.
  m_pressed = nullptr;
  UIEvent event = MakeUIEvent(kind, control, input.point, input.wParam, input.lParam, input.buttons);
  Deliver(control, event);
}

bool CInputRouter::OnRightButtonDown(const MouseInput& input) {
  CControlUI* control = PressTarget(input.point);
  if (control == nullptr) {
    return false;
  }
  CControlWatch watch(&m_host, control);
  control->RequestFocus();
  if (watch.Get() != nullptr) {
    UIEvent event = MakeUIEvent(UIEventKind::RightButtonDown, control, input.point, input.wParam, input.lParam,
                                input.buttons);
    Deliver(control, event);
  }
  m_pressed = watch.Get();
  return false;
}

bool CInputRouter::OnRightButtonUp(const MouseInput& input) {
  m_mousePosition = input.point;
  if (m_pressed != nullptr) {
    // The right button never takes capture, so no release is needed here.
    LetGoPressed(UIEventKind::RightButtonUp, input);
  }
  return false;
}

bool CInputRouter::OnContextMenu(const MouseInput& input) {
  // The menu goes to the control pressed by the right button rather than to a hit-tested one, with
  // the control pointer in lParam; nothing happens while captured or without a pressed control.
  if (m_host.Root() == nullptr || m_captured) {
    return false;
  }
  m_mousePosition = input.point;
  if (m_pressed == nullptr) {
    return false;
  }
  CControlUI* control = m_pressed;
  m_pressed = nullptr;
  UIEvent event = MakeUIEvent(UIEventKind::ContextMenu, control, input.point, 0, reinterpret_cast<LPARAM>(control),
                              input.buttons);
  Deliver(control, event);
  return false;
}

bool CInputRouter::OnMouseWheel(const MouseInput& input) {
  m_mousePosition = input.point;
  const HWND window = m_host.WindowHandle();
  // The wheel reaches controls only while this window has keyboard focus.
  if (m_host.Root() == nullptr || GetFocus() != window) {
    return false;
  }
  CControlUI* control = m_host.ControlAt(input.point);
  if (control == nullptr || control->Host() != &m_host) {
    return false;
  }
  // wParam is 1 for a negative wheel delta and 0 otherwise; the following move at the last mouse
  // position updates hover for content the scroll moved.
  UIEvent event = MakeUIEvent(UIEventKind::ScrollWheel, control, input.point, input.wheelDelta < 0 ? 1 : 0,
                              input.lParam, CurrentKeyState());
  Deliver(control, event);
  SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(m_mousePosition.x, m_mousePosition.y));
  return false;
}

bool CInputRouter::HandleSetCursor(WPARAM wParam, LPARAM lParam, WORD hitTest) {
  if (m_host.Root() == nullptr || hitTest != HTCLIENT) {
    return false;
  }
  // During capture the cursor is left as it is and the message counts as handled.
  if (m_captured) {
    return true;
  }
  POINT point;
  GetCursorPos(&point);
  ScreenToClient(m_host.WindowHandle(), &point);
  CControlUI* control = m_host.ControlAt(point);
  // Only controls flagged to set the cursor get the event; for the others false leaves the cursor
  // to default handling.
  if (control == nullptr || (control->ControlFlags() & ControlFlagSetCursor) == 0) {
    return false;
  }
  UIEvent event = MakeUIEvent(UIEventKind::SetCursor, control, point, wParam, lParam, CurrentKeyState());
  Deliver(control, event);
  return true;
}

void CInputRouter::HandleClose() {
  // One event is reused: the hover control gets a leave and the pressed control a button-up, so
  // neither is left in its hover or pressed state when the window closes.
  UIEvent event = MakeUIEvent(0, nullptr, m_mousePosition, 0, 0, CurrentKeyState());
  if (m_hover != nullptr) {
    event.kind = UIEventKind::MouseLeave;
    event.sender = m_hover;
    Deliver(m_hover, event);
  }
  if (m_pressed != nullptr) {
    event.kind = UIEventKind::ButtonUp;
    event.sender = m_pressed;
    Deliver(m_pressed, event);
  }
  FocusControl(nullptr, true);
  const HWND window = m_host.WindowHandle();
  // If this window was active, keyboard focus moves to its owner or, for a child window without
  // owner, to its parent.
  if (GetActiveWindow() == window) {
    HWND next = GetWindow(window, GW_OWNER);
    if (next == nullptr && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
      next = GetParent(window);
    }
    if (next != nullptr) {
      SetFocus(next);
    }
  }
  m_toolTip.Destroy();
}

// ---- Keyboard and focus ----

void CInputRouter::HandleKey(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A disabled window takes no keys (a modal box of it is up), also where the system delivers
  // them anyway (Wine, to a disabled owner brought forward).
  if (m_host.Root() == nullptr || !IsWindowEnabled(m_host.WindowHandle())) {
    return;
  }
  const wchar_t keyChar = static_cast<wchar_t>(wParam);
  switch (msg) {
    case WM_KEYDOWN: {
      // m_keyDownControl remembers who got the key-down, so the key-up goes to that control even
      // if focus moved in between.
      if (m_focused == nullptr) {
        return;
      }
      CControlUI* control = m_focused;
      CControlWatch watch(&m_host, control);
      UIEvent event = MakeUIEvent(UIEventKind::KeyDown, control, m_mousePosition, wParam, lParam, CurrentKeyState(),
                                  keyChar);
      control->HandleEvent(event);
      m_keyDownControl = watch.Get();
      return;
    }
    case WM_KEYUP: {
      if (m_keyDownControl == nullptr) {
        return;
      }
      CControlUI* control = m_keyDownControl;
      // Cleared before delivery, so the key-up reaches the control at most once.
      m_keyDownControl = nullptr;
      UIEvent event = MakeUIEvent(UIEventKind::KeyUp, control, m_mousePosition, wParam, lParam, CurrentKeyState(),
                                  keyChar);
      control->HandleEvent(event);
      return;
    }
    case WM_CHAR: {
      if (m_focused == nullptr) {
        return;
      }
      UIEvent event = MakeUIEvent(UIEventKind::Char, m_focused, m_mousePosition, wParam, lParam, CurrentKeyState(),
                                  keyChar);
      m_focused->HandleEvent(event);
      return;
    }
    default:
      return;
  }
}

void CInputRouter::HandleKillFocus(WPARAM wParam) {
  // wParam is the window receiving focus; a zero value means focus is leaving for none, and
  // nothing changes.
  if (wParam == 0) {
    return;
  }
  const HWND own = m_host.WindowHandle();
  // Walks up from the focused window to the one directly under this window; if that is a native
  // window hosted by a control, the control takes focus without focusing this window again.
  for (HWND window = GetFocus(); window != nullptr;) {
    HWND parent = GetParent(window);
    if (parent == nullptr) {
      return;
    }
    if (parent == own) {
      for (int i = 0; i < m_host.NativeWindowCount(); ++i) {
        if (m_host.NativeWindowAt(i) == window) {
          CControlUI* control = m_host.NativeWindowControlAt(i);
          if (control != m_focused) {
            FocusControl(control, false);
          }
          return;
        }
      }
      return;
    }
    window = parent;
  }
}

bool CInputRouter::PreTranslateKey(UINT msg, WPARAM wParam) {
  if (!IsWindowEnabled(m_host.WindowHandle())) {
    return false;
  }
  switch (msg) {
    case WM_KEYDOWN:
      // Tab and arrow keys show the focus cue.
      if (wParam == VK_TAB || wParam == VK_LEFT || wParam == VK_RIGHT || wParam == VK_UP || wParam == VK_DOWN) {
        ChangeUiState(UIS_CLEAR);  // moving by keyboard: show where the focus is
      }
      if (wParam != VK_TAB) {
        return false;
      }
      // A visible, enabled focused rich edit that answers WantTab keeps the Tab key; otherwise Tab
      // moves focus, backward while Shift is down, since GetKeyState is negative for a held key.
      if (m_focused != nullptr && m_focused->IsVisible() && m_focused->IsEnabled() && AcceptsTab(m_focused)) {
        return false;
      }
      FocusNextTabStop(GetKeyState(VK_SHIFT) >= 0);
      return true;
    case WM_SYSCHAR: {
      CControlUI* root = m_host.Root();
      if (root == nullptr) {
        return false;
      }
      // The character is uppercased so it matches the uppercased shortcut of FindShortcut
      // regardless of case.
      ShortcutSearch search = {static_cast<wchar_t>(towupper(static_cast<wint_t>(wParam))), false};
      CControlUI* control = root->FindControl(FindShortcut, &search, FindEnabled | FindTopFirst | FindMeFirst);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(&m_host, control);
      // Focus comes first and Activate follows only if the control survived the focus events.
      control->RequestFocus();
      if (watch.Get() != nullptr) {
        watch.Get()->Activate();
      }
      return true;
    }
    case WM_SYSKEYDOWN:
      // The focused control sees the system key, but the message is never consumed here.
      if (m_focused != nullptr) {
        UIEvent event = MakeUIEvent(UIEventKind::SysKey, m_focused, m_mousePosition, 0, 0, CurrentKeyState(),
                                    static_cast<wchar_t>(wParam));
        m_focused->HandleEvent(event);
      }
      return false;
    default:
      return false;
  }
}

void CInputRouter::InitializeUiState() {
  // The state starts with no flags and UIS_INITIALIZE is then sent to hide both cues, which
  // HandleUiState turns into a hide or show according to the user's setting.
  m_uiState = 0;
  const HWND window = m_host.WindowHandle();
  if (window != nullptr) {
    SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  }
}

bool CInputRouter::HandleUiState(UINT msg, WPARAM wParam, LRESULT& result) {
  const HWND window = m_host.WindowHandle();
  if (window == nullptr || (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0) {
    return false;  // a child window's state is its top-level window's
  }
  WORD action = LOWORD(wParam);
  WORD flags = HIWORD(wParam) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
  switch (msg) {
    case WM_QUERYUISTATE:
      result = m_uiState;
      return true;
    case WM_CHANGEUISTATE: {
      if (action == UIS_INITIALIZE) {
        // Hidden until the keyboard is used, unless the user wants them always.
        BOOL alwaysShown = FALSE;
        SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
        action = alwaysShown ? UIS_CLEAR : UIS_SET;
      }
      // The new state is only computed here to see whether WM_UPDATEUISTATE is needed; it is
      // stored when that message arrives. From state 0, UIS_SET with UISF_HIDEFOCUS gives a
      // change, and the update stores the flag and repaints the focused control.
      const WORD changed = action == UIS_SET ? (m_uiState | flags) : action == UIS_CLEAR ? (m_uiState & ~flags) : m_uiState;
      if (changed != m_uiState) {
        SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(action, flags), 0);
      }
      result = 0;
      return true;
    }
    case WM_UPDATEUISTATE: {
      const WORD updated = action == UIS_SET ? (m_uiState | flags) : action == UIS_CLEAR ? (m_uiState & ~flags) : m_uiState;
      if (updated != m_uiState) {
        m_uiState = updated;
        if (m_focused != nullptr) {
          m_focused->Invalidate();
        }
      }
      return false;  // the default handling passes it on to child windows
    }
    default:
      return false;
  }
}

void CInputRouter::ChangeUiState(WORD action) {
  const HWND window = m_host.WindowHandle();
  if (window == nullptr) {
    return;
  }
  // Hiding is skipped when the user wants cues always; only the focus cue flag is changed.
  if (action == UIS_SET) {
    BOOL alwaysShown = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
    if (alwaysShown) {
      return;
    }
  }
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(action, UISF_HIDEFOCUS), 0);
}

void CInputRouter::DeliverWindowSize(WPARAM wParam, LPARAM lParam) {
  // The window size is passed to the focused control alone, and to nothing when none has focus.
  if (m_focused != nullptr) {
    UIEvent event = MakeUIEvent(UIEventKind::WindowSize, m_focused, m_mousePosition, wParam, lParam, CurrentKeyState());
    Deliver(m_focused, event);
  }
}

void CInputRouter::TakeFocusFrom(CControlUI* next) {
  // Requires m_focused to be non-null; the kill-focus event carries the control receiving focus as
  // its sender, and the notification follows only if the old control survived it.
  CControlUI* old = m_focused;
  CControlWatch oldWatch(&m_host, old);
  UIEvent event = MakeUIEvent(UIEventKind::KillFocus, next);
  old->HandleEvent(event);
  if (oldWatch.Get() != nullptr) {
    m_host.Notify(oldWatch.Get(), L"killfocus");
  }
  m_focused = nullptr;
}

void CInputRouter::FocusControl(CControlUI* control, bool focusWindow) {
  const HWND window = m_host.WindowHandle();
  // The window takes keyboard focus first, unless the control already has focus or the host does
  // not activate.
  if (focusWindow && window != nullptr && GetFocus() != window && control != m_focused && !m_host.NoActivate()) {
    SetFocus(window);
  }
  if (control == m_focused) {
    return;
  }
  CControlWatch watch(&m_host, control);
  if (m_focused != nullptr) {
    TakeFocusFrom(control);
  }
  // Re-read after the kill-focus delivery, since the old control's handlers can delete the new
  // one.
  control = watch.Get();
  // Screen readers follow the focus only where the keyboard is: a window without it tells them
  // when it gets it (WindowFocused).
  const bool windowFocused = window != nullptr && GetFocus() == window;
  // A control of another host, or a hidden or disabled one, leaves m_focused null.
  if (control != nullptr && control->Host() == &m_host && control->IsVisible() && control->IsEnabled()) {
    m_focused = control;
    UIEvent event = MakeUIEvent(UIEventKind::SetFocus, control);
    control->HandleEvent(event);
    if (watch.Get() != nullptr) {
      if (windowFocused) m_host.RaiseAccessibleEvent(EVENT_OBJECT_FOCUS, watch.Get());
      m_host.Notify(watch.Get(), L"setfocus");
    }
  } else if (windowFocused && m_focused == nullptr) {
    m_host.RaiseAccessibleEvent(EVENT_OBJECT_FOCUS, nullptr);  // the window itself has it now
  }
}

void CInputRouter::FocusWhenReady(CControlUI* control) {
  const HWND window = m_host.WindowHandle();
  if (!m_host.NoActivate() && window != nullptr) {
    SetFocus(window);
  }
  // A null control cancels a pending focus.
  if (control == nullptr) {
    m_focusPending = false;
    return;
  }
  CControlWatch watch(&m_host, control);
  if (m_focused != nullptr) {
    TakeFocusFrom(control);
  }
  CControlUI* root = m_host.Root();
  if (root == nullptr || watch.Get() == nullptr) {
    return;
  }
  // m_focused is set, without any focus event, to the tab stop just before control in walk order,
  // or null when none precedes it, so a forward tab search from there lands on control.
  TabSearch search = {watch.Get(), nullptr, false, false};
  m_focused = root->FindControl(FindTabStop, &search, FindVisible | FindEnabled | FindMeFirst);
  m_focusPending = true;
  root->RequestLayout();
}

bool CInputRouter::FocusNextTabStop(bool forward) {
  // Only forward moves are deferred: the window is invalidated so the tree is laid out first.
  if (m_host.IsUpdateNeeded() && forward) {
    // The tree is not laid out yet: the next paint searches.
    m_focusPending = true;
    if (m_host.WindowHandle() != nullptr) {
      InvalidateRect(m_host.WindowHandle(), nullptr, FALSE);
    }
    return true;
  }
  m_focusPending = false;
  CControlUI* root = m_host.Root();
  if (root == nullptr) {
    return true;
  }
  TabSearch search = {m_focused, nullptr, forward, false};
  const UINT flags = FindVisible | FindEnabled | FindMeFirst;
  CControlUI* found = root->FindControl(FindTabStop, &search, flags);
  if (found == nullptr) {
    // With no tab stop after the focus, forward wraps to the first tab stop and backward falls
    // back to search.last, the last tab stop the walk recorded.
    if (forward) {
      TabSearch first = {nullptr, nullptr, true, false};
      found = root->FindControl(FindTabStop, &first, flags);
    } else {
      found = search.last;
    }
  }
  if (found != nullptr) {
    FocusControl(found, true);
  }
  m_focusPending = false;
  // Returns true in every case.
  return true;
}

}  // namespace SkinUI
