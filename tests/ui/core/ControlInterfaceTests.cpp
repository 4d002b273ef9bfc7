/*
 * Pins the control layer's public interface down to literal numbers. It checks event kind values
 * and the mouse and key ranges, flag and key-state bit values, the field order and empty start of
 * the event records, and how CurrentKeyState reads the thread keyboard state. It also checks the
 * one-operation listener interfaces and the vtable slot order of CControlUI. Each test compares
 * the live declarations against hand-written tables, so reordering or renumbering an enum, field
 * or virtual member fails here. The keyboard test changes thread-wide key state and puts it back
 * at its end.
 */
#include <gtest/gtest.h>

#include <stddef.h>
#include <string.h>

#include <vector>

#include "ui/core/ControlUI.h"
#include "ui/core/UIEvents.h"
#include "ui/core/UIListeners.h"

using namespace SkinUI;

TEST(ControlInterface, EventKindsKeepTheirValuesAndRanges) {
  const int sent[] = {UIEventKind::KeyDown, UIEventKind::KeyUp, UIEventKind::Char, UIEventKind::SysKey,
                      UIEventKind::MouseMove, UIEventKind::MouseLeave, UIEventKind::MouseEnter,
                      UIEventKind::MouseHover, UIEventKind::ButtonDown, UIEventKind::ButtonUp,
                      UIEventKind::RightButtonDown, UIEventKind::RightButtonUp, UIEventKind::DoubleClick,
                      UIEventKind::ContextMenu, UIEventKind::ScrollWheel, UIEventKind::KillFocus,
                      UIEventKind::SetFocus, UIEventKind::WindowSize, UIEventKind::SetCursor, UIEventKind::Timer};
  // The expected values skip 7, 8 and 20, so the kinds are not one dense run and each must be
  // listed by value.
  const int expected[] = {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25};
  // ASSERT rather than EXPECT stops the test before the loop reads past the shorter array when a
  // kind is added to only one list.
  ASSERT_EQ(sizeof(expected), sizeof(sent));
  for (size_t i = 0; i < sizeof(sent) / sizeof(sent[0]); ++i) {
    EXPECT_EQ(expected[i], sent[i]);
  }
  // Sweeping every value from 0 to 30 covers the gaps and values past Timer (25), so both ranges
  // are tested as closed intervals: 9..19 is mouse and 3..6 is key, while 20 and 21 (KillFocus)
  // are neither.
  for (int kind = 0; kind <= 30; ++kind) {
    EXPECT_EQ(kind >= 9 && kind <= 19, IsMouseEventKind(kind)) << kind;
    EXPECT_EQ(kind >= 3 && kind <= 6, IsKeyEventKind(kind)) << kind;
  }
}

TEST(ControlInterface, FlagValues) {
  EXPECT_EQ(0x1u, static_cast<UINT>(ControlFlagTabStop));
  EXPECT_EQ(0x2u, static_cast<UINT>(ControlFlagSetCursor));
  const UINT find[] = {FindVisible, FindEnabled, FindHitTest, FindUpdateTest, FindTopFirst, FindMeFirst};
  // The last Find value sits in the top bit of a 32-bit UINT, apart from the low flags, so it can
  // be OR-ed with any of them.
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
  const size_t uiEvent[] = {offsetof(UIEvent, kind),     offsetof(UIEvent, sender),   offsetof(UIEvent, timestamp),
                            offsetof(UIEvent, mousePoint), offsetof(UIEvent, keyChar), offsetof(UIEvent, keyState),
                            offsetof(UIEvent, wParam),   offsetof(UIEvent, lParam)};
  // Only strict increase is checked, not exact offsets, so padding may change but swapping two
  // fields fails.
  for (size_t i = 1; i < sizeof(uiEvent) / sizeof(uiEvent[0]); ++i) {
    EXPECT_LT(uiEvent[i - 1], uiEvent[i]) << i;
  }
  EXPECT_EQ(2u, sizeof(UIEvent().keyChar));
  EXPECT_EQ(2u, sizeof(UIEvent().keyState));

  UIEvent event = {};
  event.kind = UIEventKind::KeyDown;
  event.keyChar = L'A';
  event.keyState = UIKeyState::Shift;
  // The expected record is zeroed with memset and given the same three fields, and memcmp then
  // compares the whole record byte by byte, so any other field that does not start at zero fails
  // the test.
  UIEvent expected;
  memset(&expected, 0, sizeof(expected));
  expected.kind = 3;
  expected.keyChar = L'A';
  expected.keyState = 0x04;
  EXPECT_EQ(0, memcmp(&expected, &event, sizeof(event)));

  // A default-constructed NotifyEvent must start empty: both strings empty, sender null and every
  // number zero.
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
  // The copy must carry the text of type, read back through GetData, and also wParam.
  EXPECT_EQ(std::wstring(L"click"), queued.type.GetData());
  EXPECT_EQ(7u, queued.wParam);
}

TEST(ControlInterface, KeyStateFollowsTheThreadKeyboardState) {
  // The saved table lets the test put the thread's key state back, since SetKeyboardState changes
  // it for the calling thread.
  BYTE saved[256];
  ASSERT_TRUE(GetKeyboardState(saved));
  BYTE state[256] = {};
  ASSERT_TRUE(SetKeyboardState(state));
  // With every entry zero, no key-state bit may be set.
  EXPECT_EQ(0, CurrentKeyState());
  state[VK_SHIFT] = 0x80;
  // Only the high bit 0x80 counts as down, so 0x81 still reports Control; the expected result is
  // Shift|Control = 0x04|0x08 = 0x0C.
  state[VK_CONTROL] = 0x81;
  state[VK_CAPITAL] = 0x01;  // toggled only: not down
  ASSERT_TRUE(SetKeyboardState(state));
  EXPECT_EQ(UIKeyState::Shift | UIKeyState::Control, CurrentKeyState());
  // Dropping Shift to 0x01 must clear its bit while Control stays down from the earlier table, and
  // VK_MENU maps to Alt, giving 0x01|0x02|0x08|0x20 = 0x2B.
  state[VK_SHIFT] = 0x01;
  state[VK_LBUTTON] = 0x80;
  state[VK_RBUTTON] = 0x80;
  state[VK_MENU] = 0x80;
  ASSERT_TRUE(SetKeyboardState(state));
  EXPECT_EQ(UIKeyState::LeftButton | UIKeyState::RightButton | UIKeyState::Control | UIKeyState::Alt,
            CurrentKeyState());
  // Restores the table saved at the start so later tests on this thread see the keyboard as it
  // was.
  SetKeyboardState(saved);
}

namespace {

// Implements all three interfaces with visible effects: OnNotify keeps the type text,
// FilterMessage returns 5 and sets handled only for WM_USER, and Translate returns 0 only for
// WM_KEYDOWN.
struct Listener : INotifyUI, IMessageFilterUI, ITranslateAccelerator {
  void OnNotify(NotifyEvent& event) override { notified = event.type.GetData(); }
  LRESULT FilterMessage(UINT msg, WPARAM, LPARAM, bool& handled) override {
    handled = msg == WM_USER;
    return 5;
  }
  LRESULT Translate(const MSG* msg) override { return msg->message == WM_KEYDOWN ? 0 : 1; }
  std::wstring notified;
};

// Has the FindControlProc signature and returns the control it is given, so calling it through the
// pointer with null yields null.
CControlUI* FirstControl(CControlUI* control, void*) {
  return control;
}

// The vtable slot of a virtual member function (GCC's member pointers hold 1 + slot offset).
template <class F>
ptrdiff_t Slot(F member) {
  // Only the first pointer-sized word of the member pointer is copied, which holds the slot value;
  // e.g. with 8-byte pointers a word of 25 gives (25 - 1) / 8 = 3.
  ptrdiff_t word = 0;
  memcpy(&word, &member, sizeof(word));
  return (word - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

}  // namespace

TEST(ControlInterface, ListenersHaveOneOperationEach) {
  // Each interface is exactly one vtable pointer in size, so none of them carries data members.
  EXPECT_EQ(sizeof(void*), sizeof(INotifyUI));
  EXPECT_EQ(sizeof(void*), sizeof(IMessageFilterUI));
  EXPECT_EQ(sizeof(void*), sizeof(ITranslateAccelerator));
  Listener listener;
  NotifyEvent event;
  event.type = L"windowinit";
  static_cast<INotifyUI&>(listener).OnNotify(event);
  EXPECT_EQ(L"windowinit", listener.notified);
  bool handled = false;
  EXPECT_EQ(5, static_cast<IMessageFilterUI&>(listener).FilterMessage(WM_USER, 0, 0, handled));
  EXPECT_TRUE(handled);
  MSG msg = {};
  msg.message = WM_KEYDOWN;
  EXPECT_EQ(0, static_cast<ITranslateAccelerator&>(listener).Translate(&msg));
  // The assignment compiles only if FirstControl matches FindControlProc exactly.
  FindControlProc proc = FirstControl;
  EXPECT_EQ(nullptr, proc(nullptr, nullptr));
}

TEST(ControlInterface, VirtualOperationsKeepTheirSlotOrder) {
  // DeleteSelf first, then the destructor (two slots in this ABI), then the rest in order.
  EXPECT_EQ(0, Slot(&CControlUI::DeleteSelf));
  // The entries follow declaration order after DeleteSelf and the two destructor slots, so entry i
  // must sit at slot i + 3: GetName at 3, SetName at 4, and so on to PostPaint.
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
  for (size_t i = 0; i < slots.size(); ++i) {
    // The index in the message points to the first entry out of place. A member inserted mid-list
    // shifts every later slot, so all the expectations after it fail as well.
    EXPECT_EQ(static_cast<ptrdiff_t>(i + 3), slots[i]) << "operation " << i;
  }
}
