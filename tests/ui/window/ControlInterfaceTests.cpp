/*
 * Pins the public contract of the control interface: the numeric values of event kinds, control
 * flags, find flags and key-state bits, the field order and defaults of UIEvent and NotifyEvent,
 * and how MakeUIEvent and CurrentKeyState fill them. It also pins the vtable slot positions of the
 * three listener interfaces and of CControlUI's virtual operations, read through Slot. One test
 * drives a real host window to show the host calling each listener's single operation, acting on
 * its answer, and calling it no more once the listener is removed. A control search is shown
 * ending at the first control the procedure reports.
 */
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/ui/support/HostWindow.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/UIEvents.h"
#include "ui/window/UIListeners.h"

using namespace SkinUI;

TEST(ControlInterface, EventKindsKeepTheirValuesAndRanges) {
  // Each kind is paired by position with its value in expected; the size check keeps both arrays
  // the same length before the loop indexes them.
  const int sent[] = {UIEventKind::KeyDown, UIEventKind::KeyUp, UIEventKind::Char, UIEventKind::SysKey,
                      UIEventKind::MouseMove, UIEventKind::MouseLeave, UIEventKind::MouseEnter,
                      UIEventKind::MouseHover, UIEventKind::ButtonDown, UIEventKind::ButtonUp,
                      UIEventKind::RightButtonDown, UIEventKind::RightButtonUp, UIEventKind::DoubleClick,
                      UIEventKind::ContextMenu, UIEventKind::ScrollWheel, UIEventKind::KillFocus,
                      UIEventKind::SetFocus, UIEventKind::WindowSize, UIEventKind::SetCursor, UIEventKind::Timer};
  const int expected[] = {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};
  ASSERT_EQ(sizeof(expected), sizeof(sent));
  for (size_t i = 0; i < sizeof(sent) / sizeof(sent[0]); ++i) {
    EXPECT_EQ(expected[i], sent[i]);
  }
  // Every kind from 0 to 30 is checked against both predicates, so values outside 9 to 19 must not
  // count as mouse kinds, and values outside 3 to 6 must not count as key kinds.
  for (int kind = 0; kind <= 30; ++kind) {
    EXPECT_EQ(kind >= 9 && kind <= 19, IsMouseEventKind(kind)) << kind;
    EXPECT_EQ(kind >= 3 && kind <= 6, IsKeyEventKind(kind)) << kind;
  }
}

TEST(ControlInterface, FlagValues) {
  EXPECT_EQ(0x1u, static_cast<UINT>(ControlFlagTabStop));
  EXPECT_EQ(0x2u, static_cast<UINT>(ControlFlagSetCursor));
  // Each find flag is a single bit; FindMeFirst takes the top bit of the 32-bit value.
  const UINT find[] = {FindVisible, FindEnabled, FindHitTest, FindUpdateTest, FindTopFirst, FindMeFirst};
  const UINT values[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x80000000};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(values[i], find[i]);
  }
  const WORD keys[] = {UIKeyState::LeftButton, UIKeyState::RightButton, UIKeyState::Shift, UIKeyState::Control,
                       UIKeyState::Alt};
  const WORD keyValues[] = {0x01, 0x02, 0x04, 0x08, 0x20};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(keyValues[i], keys[i]);
  }
}

TEST(ControlInterface, RecordsKeepTheirFieldOrderAndStartEmpty) {
  // Strictly increasing offsets prove the fields are declared in this order; a reordering makes
  // some pair equal or decreasing.
  const size_t uiEvent[] = {offsetof(UIEvent, kind),     offsetof(UIEvent, sender),   offsetof(UIEvent, timestamp),
                            offsetof(UIEvent, mousePoint), offsetof(UIEvent, keyChar), offsetof(UIEvent, keyState),
                            offsetof(UIEvent, wParam),   offsetof(UIEvent, lParam)};
  for (size_t i = 1; i < sizeof(uiEvent) / sizeof(uiEvent[0]); ++i) {
    EXPECT_LT(uiEvent[i - 1], uiEvent[i]) << i;
  }
  // keyChar and keyState are two bytes each.
  EXPECT_EQ(2u, sizeof(UIEvent().keyChar));
  EXPECT_EQ(2u, sizeof(UIEvent().keyState));

  // A value-initialised record is empty field by field (padding has no value to compare).
  const UIEvent empty = {};
  EXPECT_EQ(0, empty.kind);
  EXPECT_EQ(nullptr, empty.sender);
  EXPECT_EQ(0u, empty.timestamp);
  EXPECT_EQ(0, empty.mousePoint.x);
  EXPECT_EQ(0, empty.mousePoint.y);
  EXPECT_EQ(0, empty.keyChar);
  EXPECT_EQ(0, empty.keyState);
  EXPECT_EQ(0u, empty.wParam);
  EXPECT_EQ(0, empty.lParam);

  // The one way events are built: every field as given, stamped now.
  CControlUI control;
  const DWORD before = GetTickCount();
  // The arguments go, in order, to kind, sender, mousePoint, wParam, lParam, keyState and keyChar,
  // as the checks below trace: 9 to wParam, -10 to lParam, Shift to keyState, 'A' to keyChar.
  const UIEvent event = MakeUIEvent(UIEventKind::KeyDown, &control, POINT{7, -8}, 9, -10, UIKeyState::Shift, L'A');
  const DWORD after = GetTickCount();
  EXPECT_EQ(3, event.kind);
  EXPECT_EQ(&control, event.sender);
  // DWORD subtraction is unsigned, so even if the tick counter wraps between before and after,
  // both differences stay small and the check still holds for any stamp taken in between.
  EXPECT_LE(event.timestamp - before, after - before) << "stamped while it was made";
  EXPECT_EQ(7, event.mousePoint.x);
  EXPECT_EQ(-8, event.mousePoint.y);
  EXPECT_EQ(L'A', event.keyChar);
  EXPECT_EQ(0x04, event.keyState);
  EXPECT_EQ(9u, event.wParam);
  EXPECT_EQ(-10, event.lParam);
  // Arguments left out default to zero.
  const UIEvent focus = MakeUIEvent(UIEventKind::SetFocus, nullptr);
  EXPECT_EQ(0, focus.mousePoint.x);
  EXPECT_EQ(0, focus.keyChar);
  EXPECT_EQ(0, focus.keyState);
  EXPECT_EQ(0u, focus.wParam);
  EXPECT_EQ(0, focus.lParam);

  NotifyEvent notify;
  EXPECT_TRUE(notify.type.IsEmpty());
  EXPECT_TRUE(notify.virtualWindow.IsEmpty());
  EXPECT_EQ(nullptr, notify.sender);
  EXPECT_EQ(0u, notify.timestamp);
  EXPECT_EQ(0, notify.mousePoint.x);
  EXPECT_EQ(0u, notify.wParam);
  EXPECT_EQ(0, notify.lParam);
  notify.type = L"click";
  notify.wParam = 7;
  const NotifyEvent queued = notify;  // the host queues copies
  EXPECT_EQ(std::wstring(L"click"), queued.type.GetData());
  EXPECT_EQ(7u, queued.wParam);
}

TEST(ControlInterface, KeyStateFollowsTheThreadKeyboardState) {
  BYTE saved[256];
  // The thread's keyboard state is saved here and restored at the end, so later tests see the real
  // state.
  ASSERT_TRUE(GetKeyboardState(saved));
  BYTE state[256] = {};
  ASSERT_TRUE(SetKeyboardState(state));
  EXPECT_EQ(0, CurrentKeyState());
  // Only the high bit 0x80 means down; 0x81 is down and toggled, so Control still counts, while
  // CapsLock has no bit in the result.
  state[VK_SHIFT] = 0x80;
  state[VK_CONTROL] = 0x81;
  state[VK_CAPITAL] = 0x01;  // toggled only: not down
  ASSERT_TRUE(SetKeyboardState(state));
  EXPECT_EQ(UIKeyState::Shift | UIKeyState::Control, CurrentKeyState());
  // Shift is now only toggled, so it drops out; VK_MENU is the Alt key.
  state[VK_SHIFT] = 0x01;
  state[VK_LBUTTON] = 0x80;
  state[VK_RBUTTON] = 0x80;
  state[VK_MENU] = 0x80;
  ASSERT_TRUE(SetKeyboardState(state));
  EXPECT_EQ(UIKeyState::LeftButton | UIKeyState::RightButton | UIKeyState::Control | UIKeyState::Alt,
            CurrentKeyState());
  SetKeyboardState(saved);
}

namespace {

// Records what the host hands to each listener interface.
struct Listener : INotifyUI, IMessageFilterUI, ITranslateAccelerator {
  // Keeps every type in order, but only the latest sender and wParam.
  void OnNotify(NotifyEvent& event) override {
    notified.push_back(event.type.GetData());
    sender = event.sender;
    wParam = event.wParam;
  }
  // Always returns 5 but marks only WM_USER + 7 as handled, so the host's result shows whether it
  // honours the flag.
  LRESULT FilterMessage(UINT msg, WPARAM, LPARAM, bool& handled) override {
    filtered.push_back(msg);
    handled = msg == WM_USER + 7;
    return 5;
  }
  // Returns 0 for WM_KEYDOWN, which the host reports as translated, and 1 for anything else.
  LRESULT Translate(const MSG* msg) override {
    translated.push_back(msg->message);
    return msg->message == WM_KEYDOWN ? 0 : 1;
  }
  std::vector<std::wstring> notified;
  CControlUI* sender = nullptr;
  WPARAM wParam = 0;
  std::vector<UINT> filtered;
  std::vector<UINT> translated;
};

// Reports every control it is given: the search ends at the first one.
CControlUI* FirstControl(CControlUI* control, void* data) {
  // data must point to an int, which counts the visits.
  ++*static_cast<int*>(data);
  return control;
}

// The vtable slot of a virtual member function (GCC's member pointers hold 1 + slot offset).
template <class F>
ptrdiff_t Slot(F member) {
  ptrdiff_t word = 0;
  // Only the first word of the member pointer is read; for a virtual function it holds 1 plus the
  // byte offset in the vtable, so on a 64-bit build slot 3 reads 25 and gives (25 - 1) / 8 = 3.
  memcpy(&word, &member, sizeof(word));
  return (word - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

}  // namespace

TEST(ControlInterface, ListenersHaveOneOperationEach) {
  // One pointer in size means each interface holds only its vtable pointer and no data.
  EXPECT_EQ(sizeof(void*), sizeof(INotifyUI));
  EXPECT_EQ(sizeof(void*), sizeof(IMessageFilterUI));
  EXPECT_EQ(sizeof(void*), sizeof(ITranslateAccelerator));
  // Each operation sits in slot 0, so no virtual destructor or other virtual comes before it.
  EXPECT_EQ(0, Slot(&INotifyUI::OnNotify));
  EXPECT_EQ(0, Slot(&IMessageFilterUI::FilterMessage));
  EXPECT_EQ(0, Slot(&ITranslateAccelerator::Translate));
}

// The host reaches each listener through its one operation and acts on the answer; a removed
// listener hears nothing more. A control search hands controls to the procedure and ends at the
// first one it reports.
TEST(ControlInterface, HostCallsListenersAndActsOnTheirAnswers) {
  uitest::HostWindow window;
  ASSERT_NE(nullptr, window.Create());
  CPaintHost& host = window.host;
  CControlUI* root = new CControlUI();
  // AttachRoot hands the root to the host.
  ASSERT_TRUE(host.AttachRoot(root));
  Listener listener;

  ASSERT_TRUE(host.AddNotifyListener(&listener));
  // The checks run right after Notify returns, so delivery to OnNotify happens before the call
  // returns.
  host.Notify(root, L"click", 3);
  ASSERT_EQ(std::vector<std::wstring>{L"click"}, listener.notified);
  EXPECT_EQ(root, listener.sender);
  EXPECT_EQ(3u, listener.wParam);

  ASSERT_TRUE(host.AddMessageFilter(&listener));
  // The filter marks WM_USER + 7 as handled, so SendMessage returns its 5.
  EXPECT_EQ(5, SendMessageW(window.Handle(), WM_USER + 7, 0, 0)) << "handled: the filter's answer";
  // WM_USER + 8 is not handled, so the filter's 5 is dropped and the window's own result, 0, comes
  // back.
  EXPECT_EQ(0, SendMessageW(window.Handle(), WM_USER + 8, 0, 0)) << "not handled: the window's own answer";
  EXPECT_EQ((std::vector<UINT>{WM_USER + 7, WM_USER + 8}), listener.filtered);

  ASSERT_TRUE(host.AddAcceleratorTranslator(&listener));
  MSG key = {window.Handle(), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
  // Translate returns 0 for WM_KEYDOWN, which the host turns into true.
  EXPECT_TRUE(host.TranslateAccelerators(&key)) << "0 means translated";
  key.message = WM_KEYUP;
  EXPECT_FALSE(host.TranslateAccelerators(&key));
  EXPECT_EQ((std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}), listener.translated);

  EXPECT_TRUE(host.RemoveNotifyListener(&listener));
  EXPECT_TRUE(host.RemoveMessageFilter(&listener));
  EXPECT_TRUE(host.RemoveAcceleratorTranslator(&listener));
  // After removal none of the three operations runs: the counts stay at 1, 2 and 2.
  host.Notify(root, L"click");
  SendMessageW(window.Handle(), WM_USER + 7, 0, 0);
  key.message = WM_KEYDOWN;
  EXPECT_FALSE(host.TranslateAccelerators(&key));
  EXPECT_EQ(1u, listener.notified.size());
  EXPECT_EQ(2u, listener.filtered.size());
  EXPECT_EQ(2u, listener.translated.size());

  int visits = 0;
  // With flags 0 the root itself is offered first; FirstControl returns it, so the search ends
  // after one visit.
  EXPECT_EQ(root, root->FindControl(FirstControl, &visits, 0));
  EXPECT_EQ(1, visits);
}

TEST(ControlInterface, VirtualOperationsKeepTheirSlotOrder) {
  // DeleteSelf first, then the destructor (two slots in this ABI), then the rest in order.
  EXPECT_EQ(0, Slot(&CControlUI::DeleteSelf));
  const std::vector<ptrdiff_t> slots = {
      Slot(&CControlUI::GetName),           Slot(&CControlUI::SetName),
      Slot(&CControlUI::ControlClass),      Slot(&CControlUI::FindInterface),
      Slot(&CControlUI::ControlFlags),      Slot(&CControlUI::NativeWindow),
      Slot(&CControlUI::Activate),          Slot(&CControlUI::Host),
      Slot(&CControlUI::AttachHost),        Slot(&CControlUI::Parent),
      Slot(&CControlUI::Cover),             Slot(&CControlUI::SetCover),
      Slot(&CControlUI::GetText),           Slot(&CControlUI::SetText),
      Slot(&CControlUI::ItemRect),          Slot(&CControlUI::RelativeRect),
      Slot(&CControlUI::ClientRect),        Slot(&CControlUI::SetItemRect),
      Slot(&CControlUI::MoveBy),            Slot(&CControlUI::Width),
      Slot(&CControlUI::Height),            Slot(&CControlUI::Left),
      Slot(&CControlUI::Top),               Slot(&CControlUI::Padding),
      Slot(&CControlUI::SetPadding),        Slot(&CControlUI::FixedOffset),
      Slot(&CControlUI::SetFixedOffset),    Slot(&CControlUI::FloatAnchors),
      Slot(&CControlUI::SetFloatAnchors),   Slot(&CControlUI::FixedWidth),
      Slot(&CControlUI::SetFixedWidth),     Slot(&CControlUI::FixedHeight),
      Slot(&CControlUI::SetFixedHeight),    Slot(&CControlUI::MinWidth),
      Slot(&CControlUI::SetMinWidth),       Slot(&CControlUI::MaxWidth),
      Slot(&CControlUI::SetMaxWidth),       Slot(&CControlUI::MinHeight),
      Slot(&CControlUI::SetMinHeight),      Slot(&CControlUI::MaxHeight),
      Slot(&CControlUI::SetMaxHeight),      Slot(&CControlUI::ToolTip),
      Slot(&CControlUI::SetToolTip),        Slot(&CControlUI::SetToolTipWidth),
      Slot(&CControlUI::ToolTipWidth),      Slot(&CControlUI::Shortcut),
      Slot(&CControlUI::SetShortcut),       Slot(&CControlUI::IsContextMenuUsed),
      Slot(&CControlUI::SetContextMenuUsed), Slot(&CControlUI::UserData),
      Slot(&CControlUI::SetUserData),       Slot(&CControlUI::Tag),
      Slot(&CControlUI::SetTag),            Slot(&CControlUI::IsVisible),
      Slot(&CControlUI::SetVisible),        Slot(&CControlUI::SetInheritedVisible),
      Slot(&CControlUI::IsEnabled),         Slot(&CControlUI::SetEnabled),
      Slot(&CControlUI::IsMouseEnabled),    Slot(&CControlUI::SetMouseEnabled),
      Slot(&CControlUI::IsKeyboardEnabled), Slot(&CControlUI::SetKeyboardEnabled),
      Slot(&CControlUI::IsFocused),         Slot(&CControlUI::RequestFocus),
      Slot(&CControlUI::IsFloat),           Slot(&CControlUI::SetFloat),
      Slot(&CControlUI::FindControl),       Slot(&CControlUI::Initialize),
      Slot(&CControlUI::OnInitialize),      Slot(&CControlUI::HandleEvent),
      Slot(&CControlUI::ProcessEvent),      Slot(&CControlUI::GetAttribute),
      Slot(&CControlUI::SetAttribute),      Slot(&CControlUI::GetAttributeList),
      Slot(&CControlUI::ApplyAttributeList), Slot(&CControlUI::IsAutoCalcWidth),
      Slot(&CControlUI::SetAutoCalcWidth),  Slot(&CControlUI::IsAutoCalcHeight),
      Slot(&CControlUI::SetAutoCalcHeight), Slot(&CControlUI::MeasureSize),
      Slot(&CControlUI::Paint),             Slot(&CControlUI::PaintContent),
      Slot(&CControlUI::PaintBackgroundColor), Slot(&CControlUI::PaintBackgroundImage),
      Slot(&CControlUI::PaintStateImage),   Slot(&CControlUI::PaintText),
      Slot(&CControlUI::PaintBorder),       Slot(&CControlUI::PostPaint),
  };
  // The list follows CControlUI's declaration order, so an inserted, removed or reordered virtual
  // shifts every later entry and fails here with that operation's index.
  for (size_t i = 0; i < slots.size(); ++i) {
    EXPECT_EQ(static_cast<ptrdiff_t>(i + 3), slots[i]) << "operation " << i;
  }
}
