#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/controls/ContainerUI.h"
#include "ui/core/ControlUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/core/PaintHost.h"
#include "ui/core/WindowWnd.h"

namespace hosttest {

// One event as a control saw it.
struct SeenEvent {
  std::wstring control;
  int kind;
  SkinUI::CControlUI* sender;
  WPARAM wParam;
  LPARAM lParam;
  WORD keyState;
  POINT point;
};

// Every event every test control receives, in order. Cleared by the fixtures.
inline std::vector<SeenEvent>& Journal() {
  static std::vector<SeenEvent> events;
  return events;
}

inline int& LiveControls() {
  static int count = 0;
  return count;
}

// A plain control that journals its events and can run a test's hook on one of them.
class TestControl : public SkinUI::CControlUI {
public:
  explicit TestControl(const wchar_t* name, UINT flags = 0) : m_flags(flags) {
    ++LiveControls();
    SetName(name);
  }
  ~TestControl() override { --LiveControls(); }

  UINT ControlFlags() const override { return m_flags; }
  const wchar_t* ControlClass() const override { return m_class.c_str(); }
  void* FindInterface(const wchar_t* name) override {
    if (m_wantTab && wcscmp(name, L"WantTab") == 0) {
      return this;
    }
    return CControlUI::FindInterface(name);
  }
  bool Activate() override {
    ++activations;
    return CControlUI::Activate();
  }
  void HandleEvent(SkinUI::UIEvent& event) override {
    Journal().push_back(SeenEvent{GetName().GetData(), event.kind, event.sender, event.wParam, event.lParam,
                                  event.keyState, event.mousePoint});
    // The hook may delete this control: nothing of it is touched afterwards.
    if (hook && (hookKind == 0 || hookKind == event.kind)) {
      std::function<void(SkinUI::UIEvent&)> run = hook;
      run(event);
      return;
    }
    CControlUI::HandleEvent(event);
  }

  bool Paint(HDC hdc, const RECT& paintRect, SkinUI::CControlUI* stopControl) override {
    ++paints;
    return CControlUI::Paint(hdc, paintRect, stopControl);
  }

  void SetClass(const wchar_t* name) { m_class = name; }
  void SetWantTab(bool want) { m_wantTab = want; }

  std::function<void(SkinUI::UIEvent&)> hook;
  int hookKind = 0;
  int activations = 0;
  int paints = 0;

private:
  UINT m_flags;
  std::wstring m_class = L"Control";
  bool m_wantTab = false;
};

// Places a control at a fixed rectangle inside a plain container (relative to it).
inline TestControl* Place(SkinUI::CContainerUI* parent, TestControl* control, int l, int t, int r, int b) {
  control->SetFloat(true);
  control->SetFixedOffset(SkinUI::CUISize(l, t));
  control->SetFixedWidth(r - l);
  control->SetFixedHeight(b - t);
  parent->Add(control);
  return control;
}

inline int CountEvents(const wchar_t* control, int kind) {
  int count = 0;
  for (const SeenEvent& event : Journal()) {
    if (event.control == control && event.kind == kind) {
      ++count;
    }
  }
  return count;
}

// A real top-level window whose messages go through an embedded paint host, as the
// application's main window does.
class HostWindow : public SkinUI::CWindowWnd {
public:
  const wchar_t* ClassName() const override { return L"SkinUIHostTestWindow"; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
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

  HWND Create(int width = 400, int height = 230, HWND owner = nullptr) {
    return CreateNative(owner, L"host test", WS_POPUP | WS_VISIBLE, 0, 100, 100, width, height);
  }

  SkinUI::CPaintHost host;
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> beforeHost;
  int messages = 0;
  bool destroyed = false;
};

// Dispatches what is queued for the thread, for at most `ms` milliseconds or until `done`.
inline void Pump(DWORD ms, const std::function<bool()>& done = nullptr) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (GetTickCount() - start < ms) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!SkinUI::CPaintHost::PreTranslate(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    if (done && done()) {
      return;
    }
    Sleep(1);
  }
}

// Sends a mouse message with a client point, as the system would.
inline LRESULT SendMouse(HWND window, UINT msg, int x, int y, WPARAM wParam = 0) {
  return SendMessageW(window, msg, wParam, MAKELPARAM(x, y));
}

}  // namespace hosttest
