#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/ui/support/HostWindow.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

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

}  // namespace hosttest
