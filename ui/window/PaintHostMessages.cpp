// The window's messages: the host's procedure, pre-translation of the thread's queue and the
// message loop. Mouse messages are decoded here, once, into a MouseInput for the input router.
#include "ui/window/PaintHost.h"

#include "ui/window/ControlUI.h"

namespace SkinUI {

bool CPaintHost::ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (m_window == nullptr) {
    return false;
  }
  // Pass 1: the application's message filters may answer the message themselves.
  if (RunMessageFilters(msg, wParam, lParam, result)) {
    return true;
  }
  // Pass 2: a layered window has no frame to draw or activate.
  if (m_surface.IsLayered() && AnswerLayeredNonClient(msg, wParam, result)) {
    return true;
  }
  // Pass 3: mouse input goes to the input router.
  if (MouseInput::IsMouseMessage(msg)) {
    return m_input.HandleMouse(MouseInput::Decode(m_window, msg, wParam, lParam));
  }
  // Pass 4: painting, sizing, keys, timers, the queue and reflected child notifications.
  return HandleWindowMessage(msg, wParam, lParam, result);
}

bool CPaintHost::RunMessageFilters(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  bool handled = false;
  VisitListed(m_messageFilters, [&](void* filter) {
    const LRESULT answer = static_cast<IMessageFilterUI*>(filter)->FilterMessage(msg, wParam, lParam, handled);
    if (handled) {
      result = answer;
    }
    return handled;
  });
  if (handled && MouseInput::IsMouseMessage(msg)) {
    // The mouse still moved, whoever answered.
    m_input.TrackPosition(MouseInput::Decode(m_window, msg, wParam, lParam));
  }
  return handled;
}

bool CPaintHost::AnswerLayeredNonClient(UINT msg, WPARAM wParam, LRESULT& result) {
  switch (msg) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      result = 0;
      return true;
    case WM_NCACTIVATE:
      if (IsIconic(m_window)) {
        return false;
      }
      result = wParam == 0 ? 1 : 0;
      return true;
    default:
      return false;
  }
}

bool CPaintHost::HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == CAccessibleServer::ActionMessage()) {
    m_access.RunAction(wParam);
    return true;
  }
  switch (msg) {
    case WM_GETOBJECT:
      return m_access.AnswerGetObject(wParam, lParam, result);
    case WM_PAINT:
      return PaintNow();
    case WM_ERASEBKGND:
      result = 1;
      return true;
    case WM_PRINTCLIENT:
      PrintClient(reinterpret_cast<HDC>(wParam), lParam);
      return false;
    case WM_SIZE:
      HandleSize(wParam, lParam);
      return true;
    case WM_GETMINMAXINFO:
      LimitTrackSize(reinterpret_cast<MINMAXINFO*>(lParam));
      return false;
    case WM_DPICHANGED:
      // The new DPI in both words of wParam; lParam: the window rectangle the system suggests.
      ChangeDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      result = 0;
      return true;
    case WM_CLOSE:
      m_input.HandleClose();
      return false;
    case WM_MOUSEACTIVATE:
      if (!m_noActivate) {
        return false;
      }
      result = MA_NOACTIVATE;
      return true;
    case WM_SETCURSOR:
      return m_input.HandleSetCursor(wParam, lParam, LOWORD(lParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      m_input.HandleKey(msg, wParam, lParam);
      return false;
    case WM_KILLFOCUS:
      m_input.HandleKillFocus(wParam);
      return false;
    case WM_SETFOCUS:
      m_access.WindowFocused();
      return false;
    case WM_DESTROY:
      m_access.DisconnectAll();
      return false;
    case WM_CHANGEUISTATE:
    case WM_UPDATEUISTATE:
    case WM_QUERYUISTATE:
      return m_input.HandleUiState(msg, wParam, result);
    case WM_TIMER:
      HandleTimer(wParam, lParam);
      return false;
    case kAsyncMessage:
      m_queue.DeliverQueued();
      return false;
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (lParam == 0) {
        // WM_NOTIFY without a header is handled, with nothing to say; the others go on.
        return msg == WM_NOTIFY;
      }
      result = ReflectToChild(msg, wParam, lParam);
      return true;
    default:
      return false;
  }
}

void CPaintHost::HandleSize(WPARAM wParam, LPARAM lParam) {
  m_input.DeliverWindowSize(wParam, lParam);
  if (m_root != nullptr) {
    m_root->RequestLayout();
  }
  if (m_surface.IsLayered()) {
    Invalidate();
  }
}

void CPaintHost::HandleTimer(WPARAM wParam, LPARAM lParam) {
  const UINT_PTR timerId = wParam;
  if (timerId != kLayeredTimerId || !m_surface.IsLayered()) {
    m_queue.FireTimer(timerId, lParam);
    return;
  }
  // The layered repaint timer: layered rendering paints the dirty rectangle from here.
  const RECT dirty = m_surface.DirtyRect();
  if (!IsRectEmpty(&dirty) && !IsIconic(m_window)) {
    LRESULT ignored = 0;
    ProcessMessage(WM_PAINT, 0, 0, ignored);
  }
}

void CPaintHost::LimitTrackSize(MINMAXINFO* info) const {
  if (info == nullptr) {
    return;
  }
  const SIZE minimum = ToPixels(m_minTrackSize);
  const SIZE maximum = ToPixels(m_maxTrackSize);
  if (minimum.cx > 0) info->ptMinTrackSize.x = minimum.cx;
  if (minimum.cy > 0) info->ptMinTrackSize.y = minimum.cy;
  if (maximum.cx > 0) info->ptMaxTrackSize.x = maximum.cx;
  if (maximum.cy > 0) info->ptMaxTrackSize.y = maximum.cy;
}

// Notifications and commands of native child windows go back to the child as message + 0x2000
// (the child's own control handles them there).
LRESULT CPaintHost::ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND child = msg == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam)->hwndFrom : reinterpret_cast<HWND>(lParam);
  return SendMessageW(child, msg + 0x2000, wParam, lParam);
}

// ---- Pre-translation ----

bool CPaintHost::PreProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& /*result*/) {
  const bool filtered = VisitListed(m_preFilters, [&](void* filter) {
    bool handled = false;
    static_cast<IMessageFilterUI*>(filter)->FilterMessage(msg, wParam, lParam, handled);
    return handled;
  });
  return filtered || m_input.PreTranslateKey(msg, wParam);
}

bool CPaintHost::PreTranslate(const MSG* msg) {
  if (msg == nullptr) {
    return false;
  }
  // Hosts may come and go while a message is translated: walk a copy, skip the departed.
  const CUIPtrArray hosts(Hosts());
  LRESULT result = 0;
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
          host->PreProcessMessage(msg->message, msg->wParam, msg->lParam, result);
        }
      }
    }
    return false;
  }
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
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace SkinUI
