/*
 * Ties a CWindowWnd object to a native window and routes that window's messages to the object's
 * virtual OnMessage. A window comes either from a class of the object's own, where
 * StaticWindowProc keeps the object in GWLP_USERDATA, or from a superclass of an existing class,
 * where StaticSubclassProc keeps it in a window property. An existing window can also be
 * subclassed with AttachSubclass. The object is attached at WM_NCCREATE or at attach time and
 * detached at WM_NCDESTROY, where WindowGone releases the icons and calls OnDestroyed last.
 * Helpers run a modal loop, center on the owner, load DPI-sized icons and resize by client area.
 */
#include "ui/window/WindowWnd.h"

#include "ui/markup/ResourceSettings.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

// The property under which StaticSubclassProc finds the object of a superclassed window, leaving
// GWLP_USERDATA to the StaticWindowProc path.
const wchar_t kObjectProperty[] = L"WndX";

// A second object of the same class registers the same name again. RegisterClass then fails with
// ERROR_CLASS_ALREADY_EXISTS, which counts as success here, so every object can call the register
// methods.
bool Registered(ATOM atom) {
  return atom != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Rounds up to a multiple of 16: 32 stays 32, 20 becomes 32 (35 & ~15), 33 becomes 48.
int RoundUpTo16(int n) {
  return (n + 15) & ~15;
}

}  // namespace

// m_prevProc starts as DefWindowProcW, so OnMessage's default forwarding works for windows of the
// object's own class without any setup.
CWindowWnd::CWindowWnd()
    : m_hwnd(nullptr),
      m_prevProc(DefWindowProcW),
      m_subclassed(false),
      m_modalResult(0),
      m_bigIcon(nullptr),
      m_smallIcon(nullptr) {}

const wchar_t* CWindowWnd::BaseClassName() const {
  return nullptr;
}

UINT CWindowWnd::ClassStyle() const {
  return 0;
}

LRESULT CWindowWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(m_prevProc, m_hwnd, msg, wParam, lParam);
}

void CWindowWnd::OnDestroyed(HWND /*window*/) {}

// Null is never passive. Otherwise the control and every ancestor up to the root must report no
// ControlFlags; one nonzero value anywhere in the chain answers false.
bool CWindowWnd::IsPassiveControl(CControlUI* control) {
  if (control == nullptr || control->ControlFlags() != 0) {
    return false;
  }
  for (CControlUI* ancestor = control->Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
    if (ancestor->ControlFlags() != 0) {
      return false;
    }
  }
  return true;
}

bool CWindowWnd::RegisterOwnClass() {
  WNDCLASSW wc = {};
  wc.style = ClassStyle();
  wc.lpfnWndProc = StaticWindowProc;
  wc.hInstance = CResourceSettings::Process().ModuleInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = ClassName();
  return Registered(RegisterClassW(&wc));
}

// The base class is looked up first among the system classes (null instance), then in the module.
// Its description is copied, its procedure kept in m_prevProc so OnMessage forwards there, and the
// copy is registered under ClassName with StaticSubclassProc.
bool CWindowWnd::RegisterDerivedClass() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  if (!GetClassInfoExW(nullptr, BaseClassName(), &wc) &&
      !GetClassInfoExW(CResourceSettings::Process().ModuleInstance(), BaseClassName(), &wc)) {
    return false;
  }
  m_prevProc = wc.lpfnWndProc;
  wc.lpfnWndProc = StaticSubclassProc;
  wc.hInstance = CResourceSettings::Process().ModuleInstance();
  wc.lpszClassName = ClassName();
  return Registered(RegisterClassExW(&wc));
}

// `this` travels as the creation parameter. The static procedures take it at WM_NCCREATE, so
// m_hwnd is already set while CreateWindowExW is still running. A failed registration answers null
// without creating anything.
HWND CWindowWnd::CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx,
                              int cy, HMENU menu) {
  const bool registered = BaseClassName() != nullptr ? RegisterDerivedClass() : RegisterOwnClass();
  if (!registered) {
    return nullptr;
  }
  m_hwnd = CreateWindowExW(exStyle, ClassName(), title, style, x, y, cx, cy, parent, menu,
                           CResourceSettings::Process().ModuleInstance(), this);
  return m_hwnd;
}

HWND CWindowWnd::CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, const RECT& rect,
                              HMENU menu) {
  // Width and height come from the corners: {10, 20, 110, 70} gives x 10, y 20, cx 100, cy 50.
  return CreateNative(parent, title, style, exStyle, rect.left, rect.top, rect.right - rect.left,
                      rect.bottom - rect.top, menu);
}

HWND CWindowWnd::CreateNative(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle) {
  return CreateNative(parent, title, style, exStyle, 0, 0, 0, 0, nullptr);
}

// Messages that arrive before WM_NCCREATE find no object and go to DefWindowProcW. From
// WM_NCCREATE on, the object is read from GWLP_USERDATA and every message goes to OnMessage.
LRESULT CALLBACK CWindowWnd::StaticWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* object = nullptr;
  if (msg == WM_NCCREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    object = static_cast<CWindowWnd*>(create->lpCreateParams);
    if (object != nullptr) {
      object->m_hwnd = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
  } else {
    object = reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // WM_NCDESTROY bypasses OnMessage. The previous procedure answers first, the user data is
    // cleared so no later message can reach the object, the subclass is undone, and WindowGone
    // runs last because OnDestroyed may delete the object.
    if (msg == WM_NCDESTROY && object != nullptr) {
      const LRESULT result = CallWindowProcW(object->m_prevProc, window, msg, wParam, lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (object->m_subclassed) {
        object->DetachSubclass();
      }
      object->WindowGone(window);
      return result;
    }
  }
  if (object != nullptr) {
    return object->OnMessage(msg, wParam, lParam);
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::StaticSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* object = nullptr;
  if (msg == WM_NCCREATE) {
    const CREATESTRUCTW* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    object = static_cast<CWindowWnd*>(create->lpCreateParams);
    if (object != nullptr) {
      SetPropW(window, kObjectProperty, object);
      object->m_hwnd = window;
    }
  } else {
    object = static_cast<CWindowWnd*>(GetPropW(window, kObjectProperty));
    // Same ending as StaticWindowProc, for objects found through the window property.
    if (msg == WM_NCDESTROY && object != nullptr) {
      const LRESULT result = CallWindowProcW(object->m_prevProc, window, msg, wParam, lParam);
      if (object->m_subclassed) {
        object->DetachSubclass();
      }
      // Removed rather than set to null, so that no property outlives the window.
      RemovePropW(window, kObjectProperty);
      object->WindowGone(window);
      return result;
    }
  }
  if (object != nullptr) {
    return object->OnMessage(msg, wParam, lParam);
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

// Swaps in StaticWindowProc. A null previous procedure means the swap failed, and the object's
// state is left untouched. Messages are forwarded to the saved procedure through OnMessage.
HWND CWindowWnd::AttachSubclass(HWND window) {
  WNDPROC previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWindowProc)));
  if (previous == nullptr) {
    return nullptr;
  }
  m_prevProc = previous;
  m_subclassed = true;
  m_hwnd = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return window;
}

// Does nothing once the window is gone or when not subclassed. After restoring the procedure,
// m_prevProc goes back to DefWindowProcW.
void CWindowWnd::DetachSubclass() {
  if (!IsWindow(m_hwnd) || !m_subclassed) {
    return;
  }
  SetWindowLongPtrW(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
  m_prevProc = DefWindowProcW;
  m_subclassed = false;
}

void CWindowWnd::Show(bool show, bool takeFocus) {
  if (!IsWindow(m_hwnd)) {
    return;
  }
  // Hiding ignores takeFocus; showing activates the window only when takeFocus is set.
  ShowWindow(m_hwnd, !show ? SW_HIDE : takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
}

UINT CWindowWnd::RunModal() {
  return RunModalLoop(SW_SHOWNORMAL);
}

UINT CWindowWnd::RunModal(bool show, bool takeFocus) {
  return RunModalLoop(!show ? SW_HIDE : takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE);
}

// Disables the owner, then pumps the thread's messages until the window is gone or WM_QUIT
// arrives. The result is the last value recorded by PostClose or by a WM_CLOSE seen in the loop.
UINT CWindowWnd::RunModalLoop(int showCommand) {
  if (!IsWindow(m_hwnd)) {
    return m_modalResult;
  }
  HWND owner = GetWindow(m_hwnd, GW_OWNER);
  ShowWindow(m_hwnd, showCommand);
  if (owner != nullptr) {
    EnableWindow(owner, FALSE);
  }
  MSG msg = {};
  while (IsWindow(m_hwnd) && GetMessageW(&msg, nullptr, 0, 0) != 0) {
    // A WM_CLOSE for this window takes its wParam as the result and re-enables the owner before
    // the close is dispatched, so the owner is enabled again while the window is still being
    // closed.
    if (msg.message == WM_CLOSE && msg.hwnd == m_hwnd) {
      m_modalResult = static_cast<UINT>(msg.wParam);
      if (owner != nullptr) {
        EnableWindow(owner, TRUE);
        SetFocus(owner);
      }
    }
    // PreTranslate gets the first look at each message; true means it consumed it and the message
    // is not dispatched.
    if (!CPaintHost::PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (msg.message == WM_QUIT) {
      break;
    }
  }
  // GetMessageW answers 0 for WM_QUIT, which ends the loop before its body sees it.
  const bool quit = msg.message == WM_QUIT;
  if (owner != nullptr) {
    EnableWindow(owner, TRUE);
    SetFocus(owner);
  }
  // The quit is posted again so that the enclosing message loop ends as well, with the same exit
  // code.
  if (quit) {
    PostQuitMessage(static_cast<int>(msg.wParam));
  }
  return m_modalResult;
}

// The result is stored here and also sent as wParam, which the modal loop reads back from
// WM_CLOSE.
void CWindowWnd::PostClose(UINT result) {
  if (!IsWindow(m_hwnd)) {
    return;
  }
  m_modalResult = result;
  PostMessageW(m_hwnd, WM_CLOSE, result, 0);
}

// Centers on the owner's window rectangle, or on the work area of the monitor nearest the owner
// (or the window itself) when there is no owner or it is minimized, then clamps the window into
// that work area.
void CWindowWnd::CenterOnOwner() {
  RECT rect;
  GetWindowRect(m_hwnd, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HWND owner = GetWindow(m_hwnd, GW_OWNER);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : m_hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT work = monitor.rcWork;
  RECT centre = work;
  if (owner != nullptr && !IsIconic(owner)) {
    GetWindowRect(owner, &centre);
  }
  int x = (centre.left + centre.right) / 2 - width / 2;
  int y = (centre.top + centre.bottom) / 2 - height / 2;
  // Example: work area 0..1920, owner 1700..2100 (center 1900), width 400. Then x is 1700, 1700 +
  // 400 > 1920, so x becomes 1520.
  if (x < work.left) {
    x = work.left;
  } else if (x + width > work.right) {
    x = work.right - width;
  }
  if (y < work.top) {
    y = work.top;
  } else if (y + height > work.bottom) {
    y = work.bottom - height;
  }
  // The -1 sizes are ignored because of SWP_NOSIZE.
  SetWindowPos(m_hwnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

typedef UINT(WINAPI* DpiForWindowProc)(HWND);
typedef int(WINAPI* MetricsForDpiProc)(int, UINT);

// The icon size for the window's own DPI where the system can tell it (Windows 10 1607 on),
// else the system's.
int IconMetric(HWND window, int metric) {
  // The function pointers are resolved once per process. If either function is missing, the answer
  // falls back to the system metric.
  static HMODULE user32 = GetModuleHandleW(L"user32.dll");
  static const DpiForWindowProc dpiForWindow =
      user32 != nullptr ? reinterpret_cast<DpiForWindowProc>(reinterpret_cast<void*>(GetProcAddress(user32, "GetDpiForWindow")))
                        : nullptr;
  static const MetricsForDpiProc metricsForDpi =
      user32 != nullptr
          ? reinterpret_cast<MetricsForDpiProc>(reinterpret_cast<void*>(GetProcAddress(user32, "GetSystemMetricsForDpi")))
          : nullptr;
  // A DPI of 0, whether failed or unavailable, also falls back to GetSystemMetrics.
  const UINT dpi = dpiForWindow != nullptr ? dpiForWindow(window) : 0;
  if (dpi != 0 && metricsForDpi != nullptr) {
    return metricsForDpi(metric, dpi);
  }
  return GetSystemMetrics(metric);
}

}  // namespace

// Each size is the DPI-aware metric rounded up to a multiple of 16, so a 20-pixel small icon
// metric loads a 32-pixel image.
void CWindowWnd::SetWindowIcon(UINT iconId) {
  HINSTANCE instance = CResourceSettings::Process().ModuleInstance();
  HICON big = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                            RoundUpTo16(IconMetric(m_hwnd, SM_CXICON)),
                                            RoundUpTo16(IconMetric(m_hwnd, SM_CYICON)), LR_DEFAULTCOLOR));
  SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  HICON smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                  RoundUpTo16(IconMetric(m_hwnd, SM_CXSMICON)),
                                                  RoundUpTo16(IconMetric(m_hwnd, SM_CYSMICON)), LR_DEFAULTCOLOR));
  SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  // The window holds the new ones now.
  if (m_bigIcon != nullptr) DestroyIcon(m_bigIcon);
  if (m_smallIcon != nullptr) DestroyIcon(m_smallIcon);
  m_bigIcon = big;
  m_smallIcon = smallIcon;
}

// m_hwnd is cleared first, so that OnDestroyed already sees a detached object. The icons are
// destroyed because no window uses them any more, and OnDestroyed comes last since it may delete
// the object.
void CWindowWnd::WindowGone(HWND window) {
  m_hwnd = nullptr;
  if (m_bigIcon != nullptr) DestroyIcon(m_bigIcon);
  if (m_smallIcon != nullptr) DestroyIcon(m_smallIcon);
  m_bigIcon = nullptr;
  m_smallIcon = nullptr;
  OnDestroyed(window);
}

LRESULT CWindowWnd::Send(UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageW(m_hwnd, msg, wParam, lParam);
}

bool CWindowWnd::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(m_hwnd, msg, wParam, lParam) != FALSE;
}

// Example: a 300 by 200 client area with cx 400 and cy -1 becomes {0, 0, 400, 200}.
// AdjustWindowRectEx then grows it by the frame, caption and menu, and the result is applied as
// the window size.
bool CWindowWnd::ResizeClientArea(int cx, int cy) {
  RECT rect;
  if (!GetClientRect(m_hwnd, &rect)) {
    return false;
  }
  if (cx != -1) {
    rect.right = cx;
  }
  if (cy != -1) {
    rect.bottom = cy;
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_EXSTYLE));
  // The menu is counted only for top-level windows, since a child window's menu field holds its
  // identifier.
  const BOOL hasMenu = (style & WS_CHILD) == 0 && GetMenu(m_hwnd) != nullptr;
  if (!AdjustWindowRectEx(&rect, style, hasMenu, exStyle)) {
    return false;
  }
  return SetWindowPos(m_hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE) != FALSE;
}

}  // namespace SkinUI
