/*
 * Runs the message side of a host that owns one window and a tree of controls. ProcessMessage
 * sends each message first through the registered filters, then through layered-window frame
 * handling, then to HandleMouse or to a branch per message for painting, sizing, keys, timers,
 * queued notifications and reflection to native children. Every tree search goes through
 * FindControl on a start control, with a small callback that gets its payload as a void*. The
 * hover, pressed, focused and captured controls, the name map and the control lists are shared
 * across messages; ForgetControl clears a control out of all of them. Painting first runs pending
 * focus and layout, then draws into an offscreen bitmap and copies only the dirty rectangle to the
 * window.
 */
#include "ui/core/PaintHost.h"

#include <windowsx.h>
#include <objidl.h>
#include <gdiplus.h>

#include "ui/core/ControlUI.h"
#include "ui/core/ControlWatch.h"

namespace SkinUI {

namespace {

// The name map is resized to this bucket count at start, on reset, on reattaching a root and on
// shutdown.
const int kNameBuckets = 83;

// FindControl callback that puts each named control into the CUIStringMap passed as data. It
// always returns nullptr, so it never yields a match; its work is the side effect.
CControlUI* RegisterName(CControlUI* control, void* data) {
  const CUIString name = control->GetName();
  if (!name.IsEmpty()) {
    static_cast<CUIStringMap*>(data)->Set(name, control);
  }
  return nullptr;
}

// Matches a control whose item rectangle contains the POINT passed as data; ControlAt returns
// whatever FindControl yields from this.
CControlUI* HitTest(CControlUI* control, void* data) {
  const POINT* point = static_cast<const POINT*>(data);
  const RECT rect = control->ItemRect();
  return PtInRect(&rect, *point) ? control : nullptr;
}

// Appends each control whose layout is pending to the CUIPtrArray passed as data;
// UpdateLayoutForPaint places controls from that array, not from the returned value.
CControlUI* CollectPendingLayout(CControlUI* control, void* data) {
  if (!control->IsLayoutPending()) {
    return nullptr;
  }
  static_cast<CUIPtrArray*>(data)->Add(control);
  return control;
}

// Case-insensitive match against the wchar_t string in data. Unnamed controls never match, so an
// empty search string finds nothing.
CControlUI* MatchNameNoCase(CControlUI* control, void* data) {
  const CUIString name = control->GetName();
  return !name.IsEmpty() && name.CompareNoCase(static_cast<const wchar_t*>(data)) == 0 ? control : nullptr;
}

// Payload for MatchClass: found receives the matches, and stopWhenFull chooses between collecting
// every match and filling preset slots.
struct ClassSearch {
  const wchar_t* className;
  CUIPtrArray* found;
  bool stopWhenFull;
};

CControlUI* MatchClass(CControlUI* control, void* data) {
  ClassSearch* search = static_cast<ClassSearch*>(data);
  const wchar_t* controlClass = control->ControlClass();
  // "*" matches every control, including those that report no class.
  const bool any = wcscmp(search->className, L"*") == 0;
  if (!any && (controlClass == nullptr || wcscmp(controlClass, search->className) != 0)) {
    return nullptr;
  }
  // Collect mode appends each match and returns nullptr, so nothing is yielded and every match is
  // gathered.
  if (!search->stopWhenFull) {
    search->found->Add(control);
    return nullptr;
  }
  // Slot mode: SubControlByClass sized found to index + 1. Each match fills the first null slot.
  // Example: with three null slots, the first two matches fill slots 0 and 1, and the third match
  // fills slot 2 and is returned.
  const int size = search->found->GetSize();
  for (int i = 0; i < size; ++i) {
    if (search->found->GetAt(i) == nullptr) {
      search->found->SetAt(i, control);
      return i == size - 1 ? control : nullptr;
    }
  }
  // No null slot is left, so the match is ignored.
  return nullptr;
}

// Starts from a zeroed UIEvent, so any field not set here stays zero; the timestamp is in
// GetTickCount milliseconds.
UIEvent MakeEvent(int kind, CControlUI* sender, POINT point, WPARAM wParam, LPARAM lParam, WORD keyState) {
  UIEvent event = {};
  event.kind = kind;
  event.sender = sender;
  event.timestamp = GetTickCount();
  event.mousePoint = point;
  event.keyState = keyState;
  event.wParam = wParam;
  event.lParam = lParam;
  return event;
}

// The messages routed to HandleMouse. WM_CONTEXTMENU and WM_MOUSEWHEEL carry screen coordinates,
// which ClientPoint converts.
bool IsMouseMessage(UINT msg) {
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

}  // namespace

// Sizes the name map and starts GDI+. ShutDownGdiplus later uses the stored token only if it is
// nonzero.
void CPaintHost::StartRuntime() {
  m_nameMap.Resize(kNameBuckets);
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

// Resizes the name map and drops option groups and timers; the control tree is left as it is.
void CPaintHost::ResetRuntimeForAttach() {
  m_nameMap.Resize(kNameBuckets);
  RemoveAllOptionGroups();
  StopAllTimers();
}

void CPaintHost::RuntimeWindowChanged() {
  // Whatever was posted to or captured by the previous window is gone with it.
  m_captured = false;
  m_mouseTracking = false;
  m_asyncPosted = false;
  // The offscreen buffers belong to the old window. PaintNow creates new ones once m_offscreenDC
  // is null.
  ReleaseBackBuffers();
  // Notifications or delayed deletions still queued are posted again, this time to the current
  // window.
  if (!m_asyncNotifications.IsEmpty() || !m_delayedDeletion.IsEmpty()) {
    PostAsyncMessage();
  }
}

void CPaintHost::ShutDownRuntime() {
  // Queued work is settled first. m_root is nulled before DeleteSelf, so any code reached during
  // the deletion finds no tree.
  DeleteScheduled();
  DiscardQueuedNotifications();
  m_nameMap.Resize(kNameBuckets);
  if (m_root != nullptr) {
    CControlUI* root = m_root;
    m_root = nullptr;
    root->DeleteSelf();
  }
  RemoveAllOptionGroups();
  StopAllTimers();
  DestroyToolTip();
  ReleaseBackBuffers();
}

void CPaintHost::ShutDownGdiplus() {
  if (m_gdiplusToken != 0) {
    // Zeroing the token makes a second call do nothing.
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
}

// Focus and every tracked control pointer are dropped first, so none of them points into the old
// tree. The three flags at the end make the next paint lay out the tree, send "windowinit" and
// focus the first tab stop.
bool CPaintHost::AttachRoot(CControlUI* root) {
  FocusControl(nullptr, true);
  m_keyDownControl = nullptr;
  m_hover = nullptr;
  m_pressed = nullptr;
  m_toolTipControl = nullptr;
  if (m_root != nullptr) {
    DeleteScheduled();
    DiscardQueuedNotifications();
    m_nameMap.Resize(kNameBuckets);
    m_postPaint.Empty();
    m_nativeWindows.Empty();
    m_nativeControls.Empty();
    // The old root is scheduled for deletion rather than deleted at once. Reattaching the same
    // root keeps it, and InitTree registers its names again.
    if (m_root != root) {
      ScheduleDelete(m_root);
    }
  }
  m_root = root;
  m_updateNeeded = true;
  m_windowInitPending = true;
  m_focusNeeded = true;
  return InitTree(root, nullptr);
}

// Attaches the subtree to this host, under parent or else under the control's current parent, and
// then registers every named control in it. It returns false only for a null control.
bool CPaintHost::InitTree(CControlUI* control, CControlUI* parent) {
  if (control == nullptr) {
    return false;
  }
  control->AttachHost(this, parent != nullptr ? parent : control->Parent(), true);
  control->FindControl(RegisterName, &m_nameMap, 0);
  return true;
}

// Fails for a control of another host, a null or empty name, or a name already in use. Renaming a
// control to its current name succeeds and changes nothing.
bool CPaintHost::RenameControl(CControlUI* control, const wchar_t* newName) {
  if (control == nullptr || control->Host() != this || newName == nullptr || newName[0] == L'\0') {
    return false;
  }
  const CUIString current = control->GetName();
  if (current == newName) {
    return true;
  }
  if (ControlByName(newName) != nullptr) {
    return false;
  }
  // The old entry is removed only if it maps to this control, so an entry held by another control
  // with the same name stays.
  if (m_nameMap.Find(current, false) == control) {
    m_nameMap.Remove(current);
  }
  if (!m_nameMap.Insert(newName, control)) {
    return false;
  }
  control->SetName(newName);
  return true;
}

// Drops every reference the host holds to a control that is going away: the state pointers, its
// timers, its name entry, queued notifications, list entries and watches. Queued events stay
// queued with a null sender.
void CPaintHost::ForgetControl(CControlUI* control) {
  if (control == nullptr) {
    return;
  }
  if (m_keyDownControl == control) m_keyDownControl = nullptr;
  if (m_hover == control) m_hover = nullptr;
  // Capture is released only while the host holds it.
  if (m_pressed == control) {
    // Nothing would release the capture of a control that is gone.
    m_pressed = nullptr;
    if (m_captured) {
      ReleaseMouse();
    }
  }
  if (m_focused == control) m_focused = nullptr;
  if (m_toolTipControl == control) m_toolTipControl = nullptr;
  if (m_root == control) m_root = nullptr;
  StopTimers(control);
  const CUIString name = control->GetName();
  // The entry is removed only if the name still resolves to this control.
  if (!name.IsEmpty() && ControlByName(name) == control) {
    m_nameMap.Remove(name);
  }
  for (int i = 0; i < m_asyncNotifications.GetSize(); ++i) {
    NotifyEvent* event = static_cast<NotifyEvent*>(m_asyncNotifications.GetAt(i));
    if (event->sender == control) {
      event->sender = nullptr;
    }
  }
  // A control destroyed by other means than DeleteSelf must not stay in any list either.
  RemoveFirst(m_leaveListeners, control, nullptr);
  RemoveFirst(m_postPaint, control, nullptr);
  RemoveFirst(m_delayedDeletion, control, nullptr);
  // Walked backwards so that a removal does not skip the next entry. m_nativeControls and
  // m_nativeWindows are parallel, so both lose the same index.
  for (int i = m_nativeControls.GetSize() - 1; i >= 0; --i) {
    if (m_nativeControls.GetAt(i) == control) {
      m_nativeControls.Remove(i);
      m_nativeWindows.Remove(i);
    }
  }
  // Each CControlWatch is told about the control, so the mouse handlers can detect through
  // watch.Get() that a handler deleted a control.
  for (int i = 0; i < m_watches.GetSize(); ++i) {
    static_cast<CControlWatch*>(m_watches.GetAt(i))->Forget(control);
  }
}

// Clamps the caller's RECT in place: negative origins become 0 and inverted sides collapse to
// empty. Example: {-5, 10, -2, 20} becomes {0, 10, 0, 20}, which has zero width and is skipped.
void CPaintHost::Invalidate(RECT& rect) {
  if (rect.left < 0) rect.left = 0;
  if (rect.top < 0) rect.top = 0;
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  // Controls not laid out yet have empty rectangles; a system call for nothing costs ~100 us
  // under Wine and dominated the building of large layouts.
  if (m_window == nullptr || rect.right == rect.left || rect.bottom == rect.top) {
    return;
  }
  // A layered window gathers dirty areas in m_layeredDirty for the layered timer to paint. Other
  // windows let Windows build up the update region, without erasing.
  if (m_layered) {
    UnionRect(&m_layeredDirty, &m_layeredDirty, &rect);
  } else {
    InvalidateRect(m_window, &rect, FALSE);
  }
}

void CPaintHost::CaptureMouse() {
  SetCapture(m_window);
  // m_captured mirrors the capture, so ForgetControl, HandleSetCursor and WM_CONTEXTMENU can test
  // it without asking Windows.
  m_captured = true;
}

void CPaintHost::ReleaseMouse() {
  ReleaseCapture();
  m_captured = false;
}

// Most mouse messages carry client coordinates, but WM_MOUSEWHEEL and WM_CONTEXTMENU carry screen
// coordinates, so only those two are converted. GET_X_LPARAM keeps the sign of negative
// coordinates.
POINT CPaintHost::ClientPoint(HWND window, UINT msg, LPARAM lParam) {
  POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (msg == WM_MOUSEWHEEL || msg == WM_CONTEXTMENU) {
    ScreenToClient(window, &point);
  }
  return point;
}

// Keeps m_lastMousePos current when a filter consumes a message. Right-button, hover and leave
// messages do not update it.
void CPaintHost::UpdateMousePosition(UINT msg, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
      m_lastMousePos = ClientPoint(m_window, msg, lParam);
      break;
    default:
      break;
  }
}

void CPaintHost::Deliver(CControlUI* control, UIEvent& event) {
  if (control != nullptr) {
    control->HandleEvent(event);
  }
}

// Returns true when the message is handled and result holds the answer. False lets the caller run
// default processing, which is why many branches act and still return false.
bool CPaintHost::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (m_window == nullptr) {
    return false;
  }
  if (!m_messageFilters.IsEmpty()) {
    // A filter may remove itself or another one while it runs: walk a copy, skip the removed.
    const CUIPtrArray filters(m_messageFilters);
    for (int i = 0; i < filters.GetSize(); ++i) {
      IMessageFilterUI* filter = static_cast<IMessageFilterUI*>(filters.GetAt(i));
      // Skips a filter that an earlier filter removed during this pass.
      if (m_messageFilters.Find(filter) < 0) {
        continue;
      }
      bool handled = false;
      const LRESULT answer = filter->FilterMessage(msg, wParam, lParam, handled);
      if (handled) {
        result = answer;
        UpdateMousePosition(msg, lParam);
        return true;
      }
    }
  }

  // A layered window draws no standard frame, so non-client sizing and painting are suppressed.
  if (m_layered) {
    switch (msg) {
      case WM_NCCALCSIZE:
      case WM_NCPAINT:
        result = 0;
        return true;
      case WM_NCACTIVATE:
        if (!IsIconic(m_window)) {
          // Returning 1 on deactivation (wParam 0) lets it proceed. On activation, Windows ignores
          // the return value.
          result = wParam == 0 ? 1 : 0;
          return true;
        }
        break;
      default:
        break;
    }
  }

  if (IsMouseMessage(msg)) {
    return HandleMouse(msg, wParam, lParam);
  }

  switch (msg) {
    case WM_PAINT:
      return PaintNow();
    case WM_ERASEBKGND:
      // Background erasing is skipped, because painting covers the dirty area from the offscreen
      // bitmap.
      result = 1;
      return true;
    case WM_PRINTCLIENT:
      PrintClient(reinterpret_cast<HDC>(wParam), lParam);
      return false;
    // The focused control hears about the new size and the root is marked for layout. A layered
    // window is marked dirty as a whole, since it repaints from the layered timer.
    case WM_SIZE: {
      if (m_focused != nullptr) {
        UIEvent event = MakeEvent(UIEventKind::WindowSize, m_focused, m_lastMousePos, wParam, lParam,
                                  CurrentKeyState());
        Deliver(m_focused, event);
      }
      if (m_root != nullptr) {
        m_root->RequestLayout();
      }
      if (m_layered) {
        Invalidate();
      }
      return true;
    }
    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info != nullptr) {
        // Only positive configured limits replace the system values; a zero leaves that axis
        // alone.
        if (m_minTrackSize.cx > 0) info->ptMinTrackSize.x = m_minTrackSize.cx;
        if (m_minTrackSize.cy > 0) info->ptMinTrackSize.y = m_minTrackSize.cy;
        if (m_maxTrackSize.cx > 0) info->ptMaxTrackSize.x = m_maxTrackSize.cx;
        if (m_maxTrackSize.cy > 0) info->ptMaxTrackSize.y = m_maxTrackSize.cy;
      }
      return false;
    }
    case WM_CLOSE:
      HandleClose();
      return false;
    case WM_MOUSEACTIVATE:
      if (m_noActivate) {
        result = MA_NOACTIVATE;
        return true;
      }
      return false;
    case WM_SETCURSOR:
      return HandleSetCursor(wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      HandleKey(msg, wParam, lParam);
      return false;
    case WM_KILLFOCUS:
      HandleKillFocus(wParam);
      return false;
    case WM_TIMER:
      // The layered repaint timer is matched by LOWORD. Other timers, and this id when the window
      // is not layered, go to FireTimer.
      if (LOWORD(wParam) == kLayeredTimerId && m_layered) {
        // The layered repaint timer: layered rendering paints the dirty rectangle from here.
        if (!IsRectEmpty(&m_layeredDirty) && !IsIconic(m_window)) {
          LRESULT ignored = 0;
          // Re-enters ProcessMessage with WM_PAINT, which reaches PaintNow and from there
          // PaintLayered.
          ProcessMessage(WM_PAINT, 0, 0, ignored);
        }
        return false;
      }
      FireTimer(wParam, lParam);
      return false;
    case kAsyncMessage:
      DeliverQueued();
      return false;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr) {
        // Reflects the notification to the native child that sent it, at WM_NOTIFY + 0x2000, so
        // the child can handle it itself.
        result = SendMessageW(header->hwndFrom, WM_NOTIFY + 0x2000, wParam, lParam);
      }
      return true;
    }
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      // lParam 0 means there is no source child window, so the message is left to default
      // handling.
      if (lParam == 0) {
        return false;
      }
      result = SendMessageW(reinterpret_cast<HWND>(lParam), msg + 0x2000, wParam, lParam);
      return true;
    default:
      return false;
  }
}

bool CPaintHost::PaintNow() {
  // With no tree, the update region is still validated by BeginPaint and EndPaint, so Windows
  // stops sending WM_PAINT.
  if (m_root == nullptr) {
    PAINTSTRUCT ps;
    BeginPaint(m_window, &ps);
    EndPaint(m_window, &ps);
    return true;
  }
  if (m_layered) {
    return PaintLayered();
  }
  RECT client;
  GetClientRect(m_window, &client);
  RECT paintRect;
  // GetUpdateRect is called before BeginPaint, because BeginPaint validates and empties the
  // region. An empty region means there is nothing to paint.
  if (!GetUpdateRect(m_window, &paintRect, FALSE)) {
    return true;
  }
  // False means UpdateLayoutForPaint already ended or deferred this paint cycle.
  if (!UpdateLayoutForPaint(client)) {
    return true;
  }
  // Buffers are created at client size and kept. A layout of a pending root releases them, so they
  // are created again at the new size.
  if (m_offscreenDC == nullptr) {
    m_offscreenDC = CreateCompatibleDC(m_paintDC);
    m_offscreenBitmap = CreateCompatibleBitmap(m_paintDC, client.right - client.left, client.bottom - client.top);
  }
  PAINTSTRUCT ps;
  BeginPaint(m_window, &ps);
  HGDIOBJ previous = SelectObject(m_offscreenDC, m_offscreenBitmap);
  // SaveDC and RestoreDC undo any clipping, origin or object changes that controls leave on the
  // shared offscreen DC.
  const int saved = SaveDC(m_offscreenDC);
  m_root->Paint(m_offscreenDC, paintRect, nullptr);
  PaintPostPaintControls(paintRect);
  RestoreDC(m_offscreenDC, saved);
  BitBlt(m_paintDC, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
         m_offscreenDC, paintRect.left, paintRect.top, SRCCOPY);
  SelectObject(m_offscreenDC, previous);
  // Debug aid: outlines each painted rectangle with a hollow brush and the dirty-frame pen.
  if (m_showDirty && !m_layered) {
    HGDIOBJ oldPen = SelectObject(m_paintDC, DirtyFramePen());
    HGDIOBJ oldBrush = SelectObject(m_paintDC, GetStockObject(HOLLOW_BRUSH));
    Rectangle(m_paintDC, paintRect.left, paintRect.top, paintRect.right, paintRect.bottom);
    SelectObject(m_paintDC, oldBrush);
    SelectObject(m_paintDC, oldPen);
  }
  FinishPaint(ps);
  return true;
}

void CPaintHost::PaintPostPaintControls(const RECT& paintRect) {
  // A copy: a control may leave the list while the others paint.
  const CUIPtrArray postPaint(m_postPaint);
  for (int i = 0; i < postPaint.GetSize(); ++i) {
    CControlUI* control = static_cast<CControlUI*>(postPaint.GetAt(i));
    // Skips controls that an earlier PostPaint call removed from the list.
    if (m_postPaint.Find(control) >= 0) {
      control->PostPaint(m_offscreenDC, paintRect);
    }
  }
}

void CPaintHost::FinishPaint(const PAINTSTRUCT& ps) {
  EndPaint(m_window, &ps);
  m_painting = false;
  m_layeredChanged = false;
  // A layout or focus request raised during this paint triggers another Invalidate, and so another
  // pass.
  if (m_updateNeeded || m_focusNeeded) {
    Invalidate();
  }
}

// Runs pending focus and layout before painting and sets m_painting. It returns false when it has
// ended the paint cycle itself, and m_painting is reset on each false return; on true, FinishPaint
// resets it.
bool CPaintHost::UpdateLayoutForPaint(const RECT& rootRect) {
  if (m_focusNeeded) {
    FocusNextTabStop(true);
  }
  m_painting = true;
  RECT client;
  GetClientRect(m_window, &client);
  if (m_updateNeeded) {
    // Cleared before layout, so a request raised during layout sets the flag again and FinishPaint
    // invalidates once more.
    m_updateNeeded = false;
    if (!IsRectEmpty(&client) && m_root != nullptr) {
      if (m_root->IsLayoutPending()) {
        ReleaseBackBuffers();
        // A pending root is laid out to rootRect as a whole, and a layered window then needs its
        // shadow drawn again.
        m_root->SetItemRect(rootRect, true);
        m_shadowDirty = m_layered;
      } else {
        m_foundControls.Empty();
        // Otherwise only the visible controls marked pending are placed again: each keeps its own
        // rectangle, or its relative rectangle if floating.
        m_root->FindControl(CollectPendingLayout, &m_foundControls, FindVisible | FindUpdateTest | FindMeFirst);
        // Placing may search again (and reuse the found list): place from a copy.
        const CUIPtrArray pending(m_foundControls);
        for (int i = 0; i < pending.GetSize(); ++i) {
          CControlUI* control = static_cast<CControlUI*>(pending.GetAt(i));
          control->SetItemRect(control->IsFloat() ? control->RelativeRect() : control->ItemRect(), true);
        }
      }
      if (m_windowInitPending) {
        m_windowInitPending = false;
        Notify(m_root, L"windowinit", 0, 0, false);
        if (m_layered && m_layeredChanged && m_root != nullptr && IsWindow(m_window)) {
          // The layered frame is drawn by the next paint.
          Invalidate();
          m_painting = false;
          return false;
        }
      }
    }
  } else if (m_layered && m_layeredChanged && m_root != nullptr) {
    // The mode or the opacity changed: everything is rendered again, shadow included.
    if (m_offscreenPixels != nullptr) {
      // Clears client width times height 32-bit pixels. Example: a 200 by 100 client clears 80000
      // bytes.
      ZeroMemory(m_offscreenPixels, static_cast<size_t>(client.right) * client.bottom * sizeof(DWORD));
    }
    m_root->SetItemRect(rootRect, true);
    m_shadowDirty = true;
  }
  if (m_root == nullptr || !IsWindow(m_window)) {
    // The "windowinit" listeners took the tree or the window away.
    PAINTSTRUCT ps;
    if (IsWindow(m_window)) {
      BeginPaint(m_window, &ps);
      EndPaint(m_window, &ps);
    }
    m_painting = false;
    return false;
  }
  return true;
}

// Paints the tree straight into the given DC. With PRF_CHILDREN it also asks each child window to
// print itself, with the window origin moved so that the child's drawing lands at its own
// position.
void CPaintHost::PrintClient(HDC hdc, LPARAM flags) {
  if (m_root == nullptr) {
    return;
  }
  RECT client;
  GetClientRect(m_window, &client);
  const int saved = SaveDC(hdc);
  m_root->Paint(hdc, client, nullptr);
  if ((flags & PRF_CHILDREN) != 0) {
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect;
      GetWindowRect(child, &rect);
      // Converts the child's screen rectangle into this window's client coordinates.
      MapWindowPoints(HWND_DESKTOP, m_window, reinterpret_cast<POINT*>(&rect), 2);
      SetWindowOrgEx(hdc, -rect.left, -rect.top, nullptr);
      SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_NONCLIENT);
    }
  }
  RestoreDC(hdc, saved);
}

// Ends hover and press with MouseLeave and ButtonUp events so controls are not left hovered or
// pressed, then drops focus. If this window is active, keyboard focus goes to the owner or, for a
// child window, to the parent.
void CPaintHost::HandleClose() {
  UIEvent event = MakeEvent(0, nullptr, m_lastMousePos, 0, 0, CurrentKeyState());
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
  if (GetActiveWindow() == m_window) {
    HWND next = GetWindow(m_window, GW_OWNER);
    if (next == nullptr && (GetWindowLongW(m_window, GWL_STYLE) & WS_CHILD) != 0) {
      next = GetParent(m_window);
    }
    if (next != nullptr) {
      SetFocus(next);
    }
  }
  DestroyToolTip();
}

// Handles only cursor requests for the client area. While the mouse is captured, returning true
// keeps the current cursor. Only controls with ControlFlagSetCursor get the event; others fall
// back to default handling.
bool CPaintHost::HandleSetCursor(WPARAM wParam, LPARAM lParam) {
  if (m_root == nullptr || LOWORD(lParam) != HTCLIENT) {
    return false;
  }
  if (m_captured) {
    return true;
  }
  POINT point;
  // WM_SETCURSOR carries no coordinates, so the live cursor position is used.
  GetCursorPos(&point);
  ScreenToClient(m_window, &point);
  CControlUI* control = ControlAt(point);
  if (control == nullptr || (control->ControlFlags() & ControlFlagSetCursor) == 0) {
    return false;
  }
  UIEvent event = MakeEvent(UIEventKind::SetCursor, control, point, wParam, lParam, CurrentKeyState());
  Deliver(control, event);
  return true;
}

// Shared by the button-down messages: records the position, takes keyboard focus unless the window
// is non-activating, and returns the hit control only if it belongs to this host.
CControlUI* CPaintHost::PressTarget(POINT point) {
  m_lastMousePos = point;
  if (!m_noActivate) {
    SetFocus(m_window);
  }
  CControlUI* control = ControlAt(point);
  return control != nullptr && control->Host() == this ? control : nullptr;
}

CControlUI* CPaintHost::OwnControlAt(POINT point) const {
  return ControlAt(point);
}

// Moves hover to control. The listeners in m_leaveListeners, then the old hover control, get
// MouseLeave and the tooltip is hidden; then the new control gets MouseEnter. Example: moving from
// A to B sends leave to A and enter to B, while staying on A sends nothing.
void CPaintHost::ChangeHover(CControlUI* control, UIEvent& event) {
  CControlWatch watch(this, control);
  if (m_hover != nullptr && watch.Get() != m_hover) {
    UIEvent leave = event;
    leave.kind = UIEventKind::MouseLeave;
    leave.sender = m_hover;
    const CUIPtrArray listeners(m_leaveListeners);
    for (int i = 0; i < listeners.GetSize(); ++i) {
      CControlUI* listener = static_cast<CControlUI*>(listeners.GetAt(i));
      if (m_leaveListeners.Find(listener) >= 0) {
        Deliver(listener, leave);
      }
    }
    Deliver(m_hover, leave);
    m_hover = nullptr;
    HideToolTip();
  }
  // Read through the watch, since a leave handler may have deleted the new control. m_hover is
  // read again after the enter event for the same reason.
  CControlUI* entered = watch.Get();
  if (entered != nullptr && entered != m_hover) {
    UIEvent enter = event;
    enter.kind = UIEventKind::MouseEnter;
    enter.sender = entered;
    Deliver(entered, enter);
    m_hover = watch.Get();
  }
}

// Turns mouse messages into UIEvents. Only WM_MOUSEHOVER with a control under the cursor returns
// true; every other case lets default processing run too.
bool CPaintHost::HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT point = ClientPoint(m_window, msg, lParam);
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (m_root == nullptr) {
        return false;
      }
      // Asks for a single WM_MOUSEHOVER or WM_MOUSELEAVE. Either one ends the tracking, and both
      // handlers clear the flag so the next move asks again. The hover delay is the tooltip's
      // initial delay when a tooltip window exists.
      if (!m_mouseTracking) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_HOVER | TME_LEAVE;
        track.hwndTrack = m_window;
        track.dwHoverTime = m_toolTipWindow != nullptr
                                ? static_cast<DWORD>(SendMessageW(m_toolTipWindow, TTM_GETDELAYTIME, TTDT_INITIAL, 0))
                                : static_cast<DWORD>(m_hoverTime);
        TrackMouseEvent(&track);
        m_mouseTracking = true;
      }
      m_lastMousePos = point;
      CControlUI* control = ControlAt(point);
      // A control belonging to another host gets no events from this one.
      if (control != nullptr && control->Host() != this) {
        return false;
      }
      UIEvent event = MakeEvent(UIEventKind::MouseMove, nullptr, point, wParam, lParam, CurrentKeyState());
      CControlWatch watch(this, control);
      // While the mouse is captured, hover does not change.
      if (!m_captured) {
        ChangeHover(control, event);
      }
      // A pressed control gets every move, even outside its own rectangle.
      if (m_pressed != nullptr) {
        event.sender = m_pressed;
        Deliver(m_pressed, event);
      } else if (watch.Get() != nullptr) {
        event.sender = watch.Get();
        Deliver(watch.Get(), event);
      }
      return false;
    }
    case WM_MOUSEHOVER: {
      if (m_root == nullptr) {
        return false;
      }
      m_mouseTracking = false;
      CControlUI* control = ControlAt(point);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(this, control);
      if (m_hover != nullptr) {
        UIEvent event = MakeEvent(UIEventKind::MouseHover, m_hover, point, wParam, lParam, CurrentKeyState());
        Deliver(m_hover, event);
      }
      if (watch.Get() != nullptr) {
        ShowToolTip(watch.Get(), point);
      }
      return true;
    }
    case WM_MOUSELEAVE: {
      if (m_root == nullptr) {
        return false;
      }
      HideToolTip();
      if (m_mouseTracking) {
        POINT cursor;
        GetCursorPos(&cursor);
        RECT windowRect;
        GetWindowRect(m_window, &windowRect);
        // The synthetic move carries the real position only while the cursor is over the client
        // area of this active window. Otherwise lParam -1 gives x and y of -1, outside the client
        // area, and hover is updated through the normal move path.
        LPARAM movePoint = -1;
        if (!IsIconic(m_window) && GetActiveWindow() == m_window && PtInRect(&windowRect, cursor) &&
            SendMessageW(m_window, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)) == HTCLIENT) {
          ScreenToClient(m_window, &cursor);
          movePoint = MAKELPARAM(cursor.x, cursor.y);
        }
        SendMessageW(m_window, WM_MOUSEMOVE, 0, movePoint);
        m_mouseTracking = false;
      }
      return false;
    }
    case WM_LBUTTONDOWN: {
      CControlUI* control = PressTarget(point);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(this, control);
      m_pressed = control;
      control->RequestFocus();
      // If focus handling deleted the control, ForgetControl has already cleared m_pressed, and no
      // capture or event follows.
      if (watch.Get() == nullptr) {
        return false;
      }
      CaptureMouse();
      UIEvent event = MakeEvent(UIEventKind::ButtonDown, control, point, wParam, lParam, LOWORD(wParam));
      Deliver(control, event);
      return false;
    }
    case WM_LBUTTONDBLCLK: {
      CControlUI* control = PressTarget(point);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(this, control);
      CaptureMouse();
      UIEvent event = MakeEvent(UIEventKind::DoubleClick, control, point, wParam, lParam, LOWORD(wParam));
      Deliver(control, event);
      // Read from the watch so that a control deleted by its double-click handler is not kept as
      // pressed.
      m_pressed = watch.Get();
      return false;
    }
    case WM_LBUTTONUP: {
      m_lastMousePos = point;
      if (m_pressed == nullptr) {
        return false;
      }
      // Capture and m_pressed are cleared before delivery, so no stale press remains whatever the
      // handler does.
      ReleaseMouse();
      CControlUI* control = m_pressed;
      m_pressed = nullptr;
      UIEvent event = MakeEvent(UIEventKind::ButtonUp, control, point, wParam, lParam, LOWORD(wParam));
      Deliver(control, event);
      return false;
    }
    case WM_RBUTTONDOWN: {
      CControlUI* control = PressTarget(point);
      if (control == nullptr) {
        return false;
      }
      CControlWatch watch(this, control);
      control->RequestFocus();
      if (watch.Get() != nullptr) {
        UIEvent event = MakeEvent(UIEventKind::RightButtonDown, control, point, wParam, lParam, LOWORD(wParam));
        Deliver(control, event);
      }
      // Unlike the left button, a right press takes no capture.
      m_pressed = watch.Get();
      return false;
    }
    case WM_RBUTTONUP: {
      m_lastMousePos = point;
      if (m_pressed == nullptr) {
        return false;
      }
      CControlUI* control = m_pressed;
      m_pressed = nullptr;
      UIEvent event = MakeEvent(UIEventKind::RightButtonUp, control, point, wParam, lParam, LOWORD(wParam));
      Deliver(control, event);
      return false;
    }
    case WM_CONTEXTMENU: {
      // Delivered only to a pressed control while the mouse is not captured. The event's wParam is
      // 0 and its lParam carries the control pointer.
      if (m_root == nullptr || m_captured) {
        return false;
      }
      m_lastMousePos = point;
      if (m_pressed == nullptr) {
        return false;
      }
      CControlUI* control = m_pressed;
      m_pressed = nullptr;
      UIEvent event = MakeEvent(UIEventKind::ContextMenu, control, point, 0, reinterpret_cast<LPARAM>(control),
                                LOWORD(wParam));
      Deliver(control, event);
      return false;
    }
    case WM_MOUSEWHEEL: {
      m_lastMousePos = point;
      // Wheel input reaches controls only while this window has keyboard focus.
      if (m_root == nullptr || GetFocus() != m_window) {
        return false;
      }
      CControlUI* control = ControlAt(point);
      if (control == nullptr || control->Host() != this) {
        return false;
      }
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // wParam is reduced to a direction. Example: a delta of -120 gives 1 and +120 gives 0.
      UIEvent event = MakeEvent(UIEventKind::ScrollWheel, control, point, delta < 0 ? 1 : 0, lParam, CurrentKeyState());
      Deliver(control, event);
      // A synthetic move at the last position updates hover, for content that scrolled under the
      // cursor.
      SendMessageW(m_window, WM_MOUSEMOVE, 0, MAKELPARAM(m_lastMousePos.x, m_lastMousePos.y));
      return false;
    }
    default:
      return false;
  }
}

CControlUI* CPaintHost::ControlAt(POINT point) const {
  return ControlAt(nullptr, point);
}

// Searches from parent, or from the root when parent is null, for the topmost visible control that
// takes hit tests at point.
CControlUI* CPaintHost::ControlAt(CControlUI* parent, POINT point) const {
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start == nullptr) {
    return nullptr;
  }
  return start->FindControl(HitTest, &point, FindVisible | FindHitTest | FindTopFirst);
}

// Looks the name up in the map kept by InitTree, RenameControl and ForgetControl, without walking
// the tree.
CControlUI* CPaintHost::ControlByName(const wchar_t* name) {
  if (name == nullptr) {
    return nullptr;
  }
  return static_cast<CControlUI*>(m_nameMap.Find(name));
}

CControlUI* CPaintHost::SubControlByName(CControlUI* parent, const wchar_t* name) const {
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start == nullptr || name == nullptr) {
    return nullptr;
  }
  // The const_cast only fits the void* callback parameter; MatchNameNoCase reads the string and
  // does not change it.
  return start->FindControl(MatchNameNoCase, const_cast<wchar_t*>(name), 0);
}

// Returns the index-th match, counted from 0, of className under parent. It uses m_foundControls
// as the slots, so any earlier result list in it is overwritten.
CControlUI* CPaintHost::SubControlByClass(CControlUI* parent, const wchar_t* className, int index) {
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start == nullptr || className == nullptr || index < 0 || !m_foundControls.Resize(index + 1)) {
    return nullptr;
  }
  ClassSearch search = {className, &m_foundControls, true};
  return start->FindControl(MatchClass, &search, 0);
}

// Returns a reference to the shared m_foundControls, which the next search or layout pass refills.
// The list is empty when there is no start control or className is null.
CUIPtrArray& CPaintHost::SubControlsByClass(CControlUI* parent, const wchar_t* className) {
  m_foundControls.Empty();
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start != nullptr && className != nullptr) {
    ClassSearch search = {className, &m_foundControls, false};
    start->FindControl(MatchClass, &search, 0);
  }
  return m_foundControls;
}

}  // namespace SkinUI
