/*
 * Moves keyboard focus among the controls of a paint host, and routes keyboard input and tooltips.
 * FocusControl sends KillFocus to the old control and SetFocus to the new one, each followed by a
 * killfocus or setfocus notification. Tab navigation and focus changes inside native child windows
 * both go through it. Control pointers that an event handler could destroy are held in a
 * CControlWatch and read again after each handler returns. RunMessageLoop passes every message to
 * PreTranslate first, so accelerators, message filters, Tab and Alt shortcuts see it before
 * translation and dispatch.
 */
#include "ui/core/PaintHost.h"

#include <ctype.h>
#include <wctype.h>

#include "ui/core/ControlUI.h"
#include "ui/core/ControlWatch.h"

namespace SkinUI {

namespace {

// State shared across one FindControl walk: `focus` is the reference control, `last` is the most
// recent tab stop visited, and `nextIsIt` is set once `focus` has been passed while going forward.
struct TabSearch {
  CControlUI* focus;
  CControlUI* last;
  bool forward;
  bool nextIsIt;
};

// Forward example with tab stops A, B (focus), C: A is recorded and skipped, B sets nextIsIt, and
// C is returned. Backward, B returns A. If A has focus going backward, A returns null, and the
// walk ends with `last` = C, which the caller uses to wrap. A null `focus` returns the first tab
// stop. The focus test comes before the tab-stop test, so the focused control need not be a tab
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

// `key` is already upper-cased. `pickNext` stays set once a matching shortcut is seen, for the
// rest of the walk.
struct ShortcutSearch {
  wchar_t key;
  bool pickNext;
};

// From the first visible control whose upper-cased shortcut equals `key`, returns the first
// control whose class name does not contain "Label". A label's shortcut therefore selects the
// control after it, and any other control selects itself.
CControlUI* FindShortcut(CControlUI* control, void* data) {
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

UIEvent FocusEvent(int kind, CControlUI* sender) {
  UIEvent event = {};
  event.kind = kind;
  event.sender = sender;
  event.timestamp = GetTickCount();
  return event;
}

UIEvent KeyEvent(int kind, CControlUI* sender, POINT point, WPARAM wParam, LPARAM lParam) {
  UIEvent event = {};
  event.kind = kind;
  event.sender = sender;
  event.timestamp = GetTickCount();
  event.mousePoint = point;
  // The character is taken from the low word of wParam, and the key state is sampled when the
  // event is built.
  event.keyChar = static_cast<wchar_t>(LOWORD(wParam));
  event.keyState = CurrentKeyState();
  event.wParam = wParam;
  event.lParam = lParam;
  return event;
}

// A rich-edit control that wants the Tab key answers its "WantTab" interface.
bool AcceptsTab(CControlUI* control) {
  const wchar_t* controlClass = control->ControlClass();
  return controlClass != nullptr && wcsstr(controlClass, L"RichEdit") != nullptr &&
         control->FindInterface(L"WantTab") != nullptr;
}

}  // namespace

// With focusWindow set, the host window takes Win32 focus first, unless it already has it, the
// control is already focused, or m_noActivate is set.
void CPaintHost::FocusControl(CControlUI* control, bool focusWindow) {
  if (focusWindow && m_window != nullptr && GetFocus() != m_window && control != m_focused && !m_noActivate) {
    SetFocus(m_window);
  }
  // Refocusing the current control sends no events. The window-focus step above still runs for a
  // null `control`.
  if (control == m_focused) {
    return;
  }
  // The old control's KillFocus handler may destroy `control`, so it is read back from the watch
  // afterwards.
  CControlWatch watch(this, control);
  if (m_focused != nullptr) {
    CControlUI* old = m_focused;
    // The KillFocus event names the control that is about to gain focus as its sender.
    UIEvent event = FocusEvent(UIEventKind::KillFocus, control);
    CControlWatch oldWatch(this, old);
    old->HandleEvent(event);
    if (oldWatch.Get() != nullptr) {
      Notify(oldWatch.Get(), L"killfocus");
    }
    // m_focused is cleared even if the new control then fails the checks below, which leaves
    // nothing focused.
    m_focused = nullptr;
  }
  control = watch.Get();
  if (control != nullptr && control->Host() == this && control->IsVisible() && control->IsEnabled()) {
    // m_focused is set before the SetFocus event, so the handler already sees itself as focused.
    m_focused = control;
    UIEvent event = FocusEvent(UIEventKind::SetFocus, control);
    control->HandleEvent(event);
    if (watch.Get() != nullptr) {
      Notify(watch.Get(), L"setfocus");
    }
  }
}

// Clears the current focus with a KillFocus event, then sets m_focused directly from a backward
// tab search relative to `control`, without sending SetFocus. It also raises m_focusNeeded and
// requests a layout. A null `control` only clears m_focusNeeded.
void CPaintHost::FocusWhenReady(CControlUI* control) {
  if (!m_noActivate && m_window != nullptr) {
    SetFocus(m_window);
  }
  if (control == nullptr) {
    m_focusNeeded = false;
    return;
  }
  CControlWatch watch(this, control);
  if (m_focused != nullptr) {
    CControlUI* old = m_focused;
    CControlWatch oldWatch(this, old);
    UIEvent event = FocusEvent(UIEventKind::KillFocus, control);
    old->HandleEvent(event);
    if (oldWatch.Get() != nullptr) {
      Notify(oldWatch.Get(), L"killfocus");
    }
    m_focused = nullptr;
  }
  if (m_root == nullptr || watch.Get() == nullptr) {
    return;
  }
  // With forward false, FindTabStop returns the tab stop visited just before `control`, and null
  // if there is none.
  TabSearch search = {watch.Get(), nullptr, false, false};
  m_focused = m_root->FindControl(FindTabStop, &search, FindVisible | FindEnabled | FindMeFirst);
  m_focusNeeded = true;
  m_root->RequestLayout();
}

// Always returns true. While an update is pending, forward navigation is only recorded in
// m_focusNeeded and followed by a repaint request, and no focus moves.
bool CPaintHost::FocusNextTabStop(bool forward) {
  if (m_updateNeeded && forward) {
    m_focusNeeded = true;
    if (m_window != nullptr) {
      InvalidateRect(m_window, nullptr, FALSE);
    }
    return true;
  }
  m_focusNeeded = false;
  if (m_root == nullptr) {
    return true;
  }
  TabSearch search = {m_focused, nullptr, forward, false};
  const UINT flags = FindVisible | FindEnabled | FindMeFirst;
  CControlUI* found = m_root->FindControl(FindTabStop, &search, flags);
  // Wrap-around: forward restarts the search with no reference and takes the first tab stop.
  // Backward takes the last tab stop that the walk visited.
  if (found == nullptr) {
    if (forward) {
      TabSearch first = {nullptr, nullptr, true, false};
      found = m_root->FindControl(FindTabStop, &first, flags);
    } else {
      found = search.last;
    }
  }
  if (found != nullptr) {
    // Going through FocusControl sends the KillFocus and SetFocus events and also pulls Win32
    // focus to the host window.
    FocusControl(found, true);
  }
  m_focusNeeded = false;
  return true;
}

void CPaintHost::HandleKey(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (m_root == nullptr) {
    return;
  }
  switch (msg) {
    // Key-down and char go to the focused control. The control that took the key-down is
    // remembered, and becomes null if its handler destroyed it.
    case WM_KEYDOWN: {
      if (m_focused == nullptr) {
        return;
      }
      CControlUI* control = m_focused;
      CControlWatch watch(this, control);
      UIEvent event = KeyEvent(UIEventKind::KeyDown, control, m_lastMousePos, wParam, lParam);
      control->HandleEvent(event);
      m_keyDownControl = watch.Get();
      return;
    }
    case WM_KEYUP: {
      // Key-up goes to the control that received the key-down, even if focus has moved since. The
      // pairing is cleared before dispatch, so a second key-up is dropped.
      if (m_keyDownControl == nullptr) {
        return;
      }
      CControlUI* control = m_keyDownControl;
      m_keyDownControl = nullptr;
      UIEvent event = KeyEvent(UIEventKind::KeyUp, control, m_lastMousePos, wParam, lParam);
      control->HandleEvent(event);
      return;
    }
    case WM_CHAR: {
      if (m_focused == nullptr) {
        return;
      }
      UIEvent event = KeyEvent(UIEventKind::Char, m_focused, m_lastMousePos, wParam, lParam);
      m_focused->HandleEvent(event);
      return;
    }
    default:
      return;
  }
}

// wParam is the window gaining focus. A zero value, meaning focus left to no window, is ignored.
void CPaintHost::HandleKillFocus(WPARAM wParam) {
  if (wParam == 0) {
    return;
  }
  // Climbs from the focused window to the direct child of m_window. If that child is registered in
  // m_nativeWindows, its control, at the same index in m_nativeControls, becomes the focused
  // control without refocusing the host window.
  for (HWND window = GetFocus(); window != nullptr;) {
    HWND parent = GetParent(window);
    if (parent == nullptr) {
      return;
    }
    if (parent == m_window) {
      const int index = m_nativeWindows.Find(window);
      if (index >= 0) {
        CControlUI* control = static_cast<CControlUI*>(m_nativeControls.GetAt(index));
        if (control != m_focused) {
          FocusControl(control, false);
        }
      }
      return;
    }
    window = parent;
  }
}

bool CPaintHost::PreProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& /*result*/) {
  if (!m_preFilters.IsEmpty()) {
    // Filters run over a copy, because a filter may add or remove filters. Any filter already
    // removed from the live list is skipped, and the first one that sets `handled` consumes the
    // message.
    const CUIPtrArray filters(m_preFilters);
    for (int i = 0; i < filters.GetSize(); ++i) {
      IMessageFilterUI* filter = static_cast<IMessageFilterUI*>(filters.GetAt(i));
      if (m_preFilters.Find(filter) < 0) {
        continue;
      }
      bool handled = false;
      filter->FilterMessage(msg, wParam, lParam, handled);
      if (handled) {
        return true;
      }
    }
  }
  switch (msg) {
    case WM_KEYDOWN:
      if (wParam != VK_TAB) {
        return false;
      }
      // A visible, enabled rich edit that wants Tab gets the key itself.
      if (m_focused != nullptr && m_focused->IsVisible() && m_focused->IsEnabled() && AcceptsTab(m_focused)) {
        return false;
      }
      // GetKeyState is negative while Shift is down, so Shift+Tab moves backward.
      FocusNextTabStop(GetKeyState(VK_SHIFT) >= 0);
      return true;
    case WM_SYSCHAR: {
      if (m_root == nullptr) {
        return false;
      }
      // Alt+character: the character is upper-cased to match FindShortcut. The chosen control is
      // asked for focus and then activated, unless the focus request destroyed it.
      ShortcutSearch search = {static_cast<wchar_t>(towupper(static_cast<wint_t>(wParam))), false};
      CControlUI* control = m_root->FindControl(FindShortcut, &search, FindEnabled | FindTopFirst | FindMeFirst);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(this, control);
      control->RequestFocus();
      if (watch.Get() != nullptr) {
        watch.Get()->Activate();
      }
      return true;
    }
    case WM_SYSKEYDOWN:
      if (m_focused != nullptr) {
        // Alt-key presses reach the focused control as SysKey events with wParam zeroed. The
        // message is still reported as unhandled.
        UIEvent event = KeyEvent(UIEventKind::SysKey, m_focused, m_lastMousePos, wParam, 0);
        event.wParam = 0;
        m_focused->HandleEvent(event);
      }
      return false;
    default:
      return false;
  }
}

bool CPaintHost::PreTranslate(const MSG* msg) {
  if (msg == nullptr) {
    return false;
  }
  // Hosts may come and go while a message is translated: walk a copy, skip the departed.
  const CUIPtrArray hosts(Hosts());
  LRESULT result = 0;
  // For child windows, hosts are tried newest first. A host matches when the message's window, or
  // any ancestor, is the host window. A host removed in the meantime stops its ancestor walk.
  if ((GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_CHILD) != 0) {
    for (int i = hosts.GetSize() - 1; i >= 0; --i) {
      CPaintHost* host = static_cast<CPaintHost*>(hosts.GetAt(i));
      for (HWND ancestor = GetParent(msg->hwnd); ancestor != nullptr; ancestor = GetParent(ancestor)) {
        if (Hosts().Find(host) < 0) {
          break;
        }
        if (msg->hwnd == host->m_window || ancestor == host->m_window) {
          if (host->TranslateAccelerators(msg)) {
            return true;
          }
          // The result is not used: only an accelerator stops translation of a child-window
          // message.
          host->PreProcessMessage(msg->message, msg->wParam, msg->lParam, result);
        }
      }
    }
    return false;
  }
  // For a top-level window, only the first live host that owns it is consulted, and its
  // PreProcessMessage result decides the outcome.
  for (int i = 0; i < hosts.GetSize(); ++i) {
    CPaintHost* host = static_cast<CPaintHost*>(hosts.GetAt(i));
    if (Hosts().Find(host) >= 0 && host->m_window == msg->hwnd) {
      if (host->TranslateAccelerators(msg)) {
        return true;
      }
      return host->PreProcessMessage(msg->message, msg->wParam, msg->lParam, result);
    }
  }
  return false;
}

void CPaintHost::RunMessageLoop() {
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void CPaintHost::ShowToolTip(CControlUI* control, POINT point) {
  // A control with an empty tooltip changes nothing, and any tooltip already showing stays as it
  // is.
  CUIString text = control->ToolTip();
  if (text.IsEmpty()) {
    return;
  }
  ExpandLanguageTokens(text);
  // The tool record points into m_toolTipText, so that member must outlive the tooltip's use of
  // the text.
  m_toolTipText = text;
  // The first version of the record with lParam (44 bytes in the 32-bit product).
  memset(&m_toolInfo, 0, TTTOOLINFOW_V2_SIZE);
  m_toolInfo.cbSize = TTTOOLINFOW_V2_SIZE;
  m_toolInfo.uFlags = TTF_IDISHWND;
  m_toolInfo.hwnd = m_window;
  m_toolInfo.uId = reinterpret_cast<UINT_PTR>(m_window);
  m_toolInfo.hinst = ModuleInstance();
  m_toolInfo.lpszText = const_cast<wchar_t*>(m_toolTipText.GetData());
  m_toolInfo.rect = control->ItemRect();
  const int width = control->ToolTipWidth();
  // The tracking tooltip window is created and its single tool registered on first use. After
  // that, the tool's text, rectangle and width are refreshed through TTM_SETTOOLINFOW.
  if (m_toolTipWindow == nullptr) {
    m_toolTipWindow = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                                      ModuleInstance(), nullptr);
    SendMessageW(m_toolTipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
    SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolInfo));
  }
  if (m_toolTipControl == nullptr) {
    m_toolTipControl = control;
  } else if (m_toolTipControl == control) {
    // For the same control, the maximum width is resent only when it changed.
    if (width != m_toolTipWidth) {
      m_toolTipWidth = width;
      SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
    }
    SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolInfo));
  } else {
    SendMessageW(m_toolTipWindow, TTM_SETMAXTIPWIDTH, 0, width);
    SendMessageW(m_toolTipWindow, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&m_toolInfo));
    SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_toolInfo));
  }
  // Tracking tooltips are placed explicitly at `point` on every call.
  SendMessageW(m_toolTipWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
}

// Hiding only stops tracking, and the window is kept for the next ShowToolTip.
void CPaintHost::HideToolTip() {
  if (m_toolTipWindow != nullptr) {
    SendMessageW(m_toolTipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_toolInfo));
  }
}

void CPaintHost::DestroyToolTip() {
  if (m_toolTipWindow != nullptr) {
    DestroyWindow(m_toolTipWindow);
    // Cleared so that the next ShowToolTip creates a new window and registers the tool again.
    m_toolTipWindow = nullptr;
  }
}

}  // namespace SkinUI
