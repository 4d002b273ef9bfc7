#pragma once

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/core/ControlUI.h"
#include "ui/core/UIListeners.h"
#include "ui/core/PaintHost.h"

inline bool operator==(const SIZE& a, const SIZE& b) {
  return a.cx == b.cx && a.cy == b.cy;
}

inline std::ostream& operator<<(std::ostream& os, const SIZE& s) {
  return os << s.cx << " x " << s.cy;
}

namespace controls_test {

// A real popup window whose procedure hands every message to its paint host first, as a
// framework window does. The host owns the tree once a root is attached.
class HostWindow {
public:
  HostWindow(int width, int height) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW windowClass = {};
      windowClass.lpfnWndProc = Proc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = L"SkinUIWidgetTestWindow";
      RegisterClassW(&windowClass);
      registered = true;
    }
    window = CreateWindowExW(0, L"SkinUIWidgetTestWindow", L"widgets", WS_POPUP, 0, 0, width, height, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    host.Attach(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&host));
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow() {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }

  LRESULT Send(UINT msg, int x, int y, WPARAM wParam = 0) {
    return SendMessageW(window, msg, wParam, MAKELPARAM(x, y));
  }
  // Runs the queued messages (timers among them) for about `ms` milliseconds.
  void Pump(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      Sleep(5);
    }
  }

  HWND window = nullptr;
  SkinUI::CPaintHost host;

private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* host = reinterpret_cast<SkinUI::CPaintHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    LRESULT result = 0;
    if (host != nullptr && host->ProcessMessage(msg, wParam, lParam, result)) {
      return result;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
};

// Records the notifications a host sends.
class NotifyLog : public SkinUI::INotifyUI {
public:
  void OnNotify(SkinUI::NotifyEvent& event) override {
    types.push_back(std::wstring(event.type));
    senders.push_back(event.sender);
  }
  int Count(const wchar_t* type) const {
    int n = 0;
    for (const std::wstring& t : types) {
      n += t == type ? 1 : 0;
    }
    return n;
  }
  std::vector<std::wstring> types;
  std::vector<SkinUI::CControlUI*> senders;
};

}  // namespace controls_test
