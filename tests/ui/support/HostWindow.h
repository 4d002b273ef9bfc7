#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/UIListeners.h"
#include "ui/window/WindowWnd.h"

inline bool operator==(const SIZE& a, const SIZE& b) {
  return a.cx == b.cx && a.cy == b.cy;
}

inline std::ostream& operator<<(std::ostream& os, const SIZE& s) {
  return os << s.cx << " x " << s.cy;
}

// What the UI tests of every layer need to run a tree in a real window.
namespace uitest {

// A real top-level window whose messages go through an embedded paint host first, as the
// application's main window does (the host is attached on WM_CREATE). The host owns the tree
// once a root is attached. The window goes with the object; while the object destroys it, the
// host hears nothing more.
class HostWindow : public SkinUI::CWindowWnd {
public:
  HostWindow() = default;
  // A hidden popup of the given size at the screen's origin, made at once.
  HostWindow(int width, int height) { CreateNative(nullptr, L"widgets", WS_POPUP, 0, 0, 0, width, height); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  ~HostWindow() {
    if (IsWindow(Handle())) {
      routed = false;
      DestroyWindow(Handle());
    }
  }

  // A visible popup at (100, 100).
  HWND Create(int width = 400, int height = 230, HWND owner = nullptr) {
    return CreateNative(owner, L"host test", WS_POPUP | WS_VISIBLE, 0, 100, 100, width, height);
  }

  const wchar_t* ClassName() const override { return L"SkinUIHostTestWindow"; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (!routed) {
      return SkinUI::CWindowWnd::OnMessage(msg, wParam, lParam);
    }
    ++messages;
    if (msg == WM_CREATE) {
      host.Attach(Handle());
    }
    if (beforeHost) {
      LRESULT answer = 0;
      if (beforeHost(msg, wParam, lParam, answer)) {
        return answer;
      }
    }
    LRESULT result = 0;
    if (host.ProcessMessage(msg, wParam, lParam, result)) {
      return result;
    }
    return SkinUI::CWindowWnd::OnMessage(msg, wParam, lParam);
  }
  void OnDestroyed(HWND) override { destroyed = true; }

  // A mouse message with a client point, as the system would send it.
  LRESULT Send(UINT msg, int x, int y, WPARAM wParam = 0) {
    return SendMessageW(Handle(), msg, wParam, MAKELPARAM(x, y));
  }

  SkinUI::CPaintHost host;
  // Sees every message before the host; true with an answer consumes it.
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> beforeHost;
  int messages = 0;
  bool destroyed = false;

private:
  bool routed = true;
};

// How long the pumps below wait at most for what they wait for: only ever reached when it never
// comes, so it can be generous however loaded the machine is.
const DWORD kPumpBoundMs = 20000;

// Dispatches what comes in for the thread, as the message loop does (pre-translation first),
// until `done` holds or the bound has passed; a thread message `stop` (when not 0) ends the
// pump when it arrives and is not dispatched. True when it ended by `done` or `stop`.
inline bool PumpMessages(const std::function<bool()>& done, UINT stop = 0, DWORD boundMs = kPumpBoundMs) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!(done && done())) {
    if (GetTickCount() - start > boundMs) {
      return false;
    }
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    if (stop != 0 && msg.hwnd == nullptr && msg.message == stop) {
      return true;
    }
    if (!SkinUI::CPaintHost::PreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

// Waits for `done`, dispatching what comes in meanwhile. True when it came.
inline bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = kPumpBoundMs) {
  return PumpMessages(done, 0, boundMs);
}

// Dispatches everything posted to the thread's windows and the thread so far: a message of its
// own goes last into the queue, and posted messages come out in order.
inline bool PumpPosted() {
  const UINT kEnd = WM_APP + 0x3EE7;
  PostThreadMessageW(GetCurrentThreadId(), kEnd, 0, 0);
  return PumpMessages(nullptr, kEnd);
}

inline bool& SentinelTimerFired() {
  static bool fired = false;
  return fired;
}

inline VOID CALLBACK SentinelTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  SentinelTimerFired() = true;
}

// Dispatches until a thread timer of `periodMs` has fired once. Timers come in the order they
// fall due, so every timer of a shorter period that still runs has fired by then too: the way to
// see that a stopped timer stays silent.
inline bool PumpPastTimers(UINT periodMs = 100) {
  SentinelTimerFired() = false;
  const UINT_PTR id = SetTimer(nullptr, 0, periodMs, SentinelTimerProc);
  const bool fired = PumpUntil([] { return SentinelTimerFired(); });
  KillTimer(nullptr, id);
  return fired;
}

// Paints the window's invalid part now, and again while the host asks for another paint (the
// paint that lays out asks for one more when a control is to get the focus), a few times at most.
inline void PaintPending(HWND window) {
  for (int i = 0; i < 5 && GetUpdateRect(window, nullptr, FALSE); ++i) {
    UpdateWindow(window);
  }
}

// Sends a mouse message with a client point, as the system would.
inline LRESULT SendMouse(HWND window, UINT msg, int x, int y, WPARAM wParam = 0) {
  return SendMessageW(window, msg, wParam, MAKELPARAM(x, y));
}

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

}  // namespace uitest

// The control, builder and host tests name these through their own namespaces.
namespace controls_test {
using namespace uitest;
}
namespace hosttest {
using namespace uitest;
}
