/*
 * Tests how CPaintHost moves the keyboard focus and routes keys. It covers the first focus after
 * layout, Tab and Shift+Tab cycling, Tab while a layout is pending, a RichEdit that wants Tab,
 * disabled targets, Alt shortcuts, key routing, tooltips and PreTranslate routing. The HostFocus
 * fixture lays out Tab stops a, b and c around a plain control p but does not paint, so each test
 * decides when the first paint happens through Paint. FocusRecorder keeps only setfocus and
 * killfocus notifications as "type:name" strings. SetShift writes Shift into the thread's keyboard
 * state so the host sees Shift+Tab, and TearDown always clears it again.
 */
#include <gtest/gtest.h>

#include "tests/ui/window/HostTestSupport.h"

using namespace SkinUI;
using namespace hosttest;

namespace {

class FocusRecorder : public INotifyUI {
public:
  void OnNotify(NotifyEvent& event) override {
    // Only focus notifications are kept, for example "setfocus:a".
    if (event.type == L"setfocus" || event.type == L"killfocus") {
      seen.push_back(std::wstring(event.type.GetData()) + L":" + event.sender->GetName().GetData());
    }
  }
  std::vector<std::wstring> seen;
};

void SetShift(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  // 0x80 is the high bit that marks a key as down in the keyboard state array; SetKeyboardState
  // applies the change to the calling thread only.
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// Three Tab stops a, b, c and a plain control p, laid out and painted.
class HostFocus : public ::testing::Test {
protected:
  void SetUp() override {
    Journal().clear();
    ASSERT_NE(nullptr, window.Create());
    root = new CContainerUI();
    root->SetMouseEnabled(false);
    a = Place(root, new TestControl(L"a", ControlFlagTabStop), 10, 10, 60, 40);
    p = Place(root, new TestControl(L"p"), 70, 10, 90, 40);
    b = Place(root, new TestControl(L"b", ControlFlagTabStop), 100, 10, 150, 40);
    c = Place(root, new TestControl(L"c", ControlFlagTabStop), 160, 10, 200, 40);
    window.host.AddNotifyListener(&recorder);
    // Nothing is painted here, so tests that need the first focus call Paint themselves.
    window.host.AttachRoot(root);
  }
  void TearDown() override {
    SetShift(false);
    window.host.RemoveNotifyListener(&recorder);
    if (IsWindow(window.Handle())) {
      DestroyWindow(window.Handle());
    }
  }
  // The whole window, and the paint after it that focuses the first Tab stop.
  void Paint() {
    // Invalidating the whole client area without erasing makes PaintPending repaint everything.
    InvalidateRect(window.Handle(), nullptr, FALSE);
    PaintPending(window.Handle());
  }
  bool Tab() {
    LRESULT result = 0;
    // Sends Tab through PreProcessMessage and returns whether the host used the key.
    return window.host.PreProcessMessage(WM_KEYDOWN, VK_TAB, 0, result);
  }

  HostWindow window;
  FocusRecorder recorder;
  CContainerUI* root = nullptr;
  TestControl* a = nullptr;
  TestControl* p = nullptr;
  TestControl* b = nullptr;
  TestControl* c = nullptr;
};

TEST_F(HostFocus, FirstTabStopIsFocusedByThePaintAfterTheFirstLayout) {
  UpdateWindow(window.Handle());
  // The first paint finds the layout pending, focuses nothing and leaves an update region behind;
  // the second paint focuses a and sends setfocus.
  EXPECT_EQ(nullptr, window.host.FocusedControl()) << "the layout was still pending at the first paint";
  ASSERT_TRUE(GetUpdateRect(window.Handle(), nullptr, FALSE)) << "the first paint asks for another";
  UpdateWindow(window.Handle());
  EXPECT_EQ(a, window.host.FocusedControl());
  ASSERT_FALSE(recorder.seen.empty());
  EXPECT_EQ(L"setfocus:a", recorder.seen.back());
}

TEST_F(HostFocus, TabAndShiftTabWrapAround) {
  Paint();
  window.host.FocusControl(nullptr);
  EXPECT_TRUE(Tab());
  // Tab order follows child order, a, b, c, and p is skipped because it is not a Tab stop.
  EXPECT_EQ(a, window.host.FocusedControl()) << "no focus: the first Tab stop";
  Tab();
  EXPECT_EQ(b, window.host.FocusedControl()) << "p is no Tab stop";
  Tab();
  EXPECT_EQ(c, window.host.FocusedControl());
  Tab();
  EXPECT_EQ(a, window.host.FocusedControl()) << "wraps to the first";
  SetShift(true);
  Tab();
  EXPECT_EQ(c, window.host.FocusedControl()) << "Shift+Tab from the first goes to the last";
  Tab();
  EXPECT_EQ(b, window.host.FocusedControl());
  SetShift(false);
}

TEST_F(HostFocus, TabWhileTheLayoutIsPendingMovesAtTheNextPaint) {
  Paint();
  window.host.FocusControl(a);
  // Marks the layout pending, so the Tab is accepted but the focus does not move yet.
  window.host.NeedUpdate();
  EXPECT_TRUE(Tab());
  EXPECT_EQ(a, window.host.FocusedControl());
  UpdateWindow(window.Handle());
  // As with the first focus, it takes the paint after the layout to move the focus from a to b.
  EXPECT_EQ(a, window.host.FocusedControl()) << "the paint that lays out asks for one more";
  ASSERT_TRUE(GetUpdateRect(window.Handle(), nullptr, FALSE));
  UpdateWindow(window.Handle());
  EXPECT_EQ(b, window.host.FocusedControl());
}

TEST_F(HostFocus, RichEditThatWantsTabKeepsTheKey) {
  Paint();
  TestControl* edit = Place(root, new TestControl(L"edit", ControlFlagTabStop), 210, 10, 260, 40);
  window.host.InitTree(edit, root);
  // The Tab key is kept by the edit only when its class is RichEdit and want-tab is set;
  // PreProcessMessage then returns false and the focus stays.
  edit->SetClass(L"RichEdit");
  edit->SetWantTab(true);
  window.host.FocusControl(edit);
  EXPECT_FALSE(Tab());
  EXPECT_EQ(edit, window.host.FocusedControl());
  edit->SetWantTab(false);
  EXPECT_TRUE(Tab());
}

TEST_F(HostFocus, FocusingADisabledControlLeavesNoFocus) {
  Paint();
  window.host.FocusControl(a);
  b->SetEnabled(false);
  Journal().clear();
  recorder.seen.clear();
  window.host.FocusControl(b);
  // Focusing the disabled b still takes the focus from a: a's KillFocus event names b as its
  // sender, no setfocus follows, and no focus remains.
  ASSERT_EQ(1, CountEvents(L"a", UIEventKind::KillFocus));
  EXPECT_EQ(b, Journal().front().sender) << "KillFocus names the control gaining focus";
  EXPECT_EQ(std::vector<std::wstring>{L"killfocus:a"}, recorder.seen);
  EXPECT_EQ(nullptr, window.host.FocusedControl());
}

TEST_F(HostFocus, AltShortcutOfALabelActivatesTheNextControl) {
  Paint();
  // Searched top first, that is from the last child back: label, hidden, target.
  TestControl* target = Place(root, new TestControl(L"target", ControlFlagTabStop), 20, 60, 40, 70);
  TestControl* hidden = Place(root, new TestControl(L"hidden"), 0, 50, 10, 60);
  TestControl* label = Place(root, new TestControl(L"label"), 0, 60, 10, 70);
  window.host.InitTree(target, root);
  window.host.InitTree(hidden, root);
  window.host.InitTree(label, root);
  hidden->SetShortcut(L'x');
  hidden->SetVisible(false);
  label->SetClass(L"Label");
  label->SetShortcut(L'x');
  LRESULT result = 0;
  // The shortcut is stored as 'x' but matched by 'X'; hidden, though first in the search, is
  // skipped as invisible, and the Label activates and focuses the next control, target, instead of
  // itself.
  EXPECT_TRUE(window.host.PreProcessMessage(WM_SYSCHAR, L'X', 0, result));
  EXPECT_EQ(target, window.host.FocusedControl());
  EXPECT_EQ(1, target->activations);
  EXPECT_EQ(0, hidden->activations);
  EXPECT_EQ(0, label->activations);
  // No control has the shortcut 'q', so the key is not used.
  EXPECT_FALSE(window.host.PreProcessMessage(WM_SYSCHAR, L'q', 0, result));
}

TEST_F(HostFocus, KeysGoToTheFocusedControl) {
  Paint();
  window.host.FocusControl(b);
  Journal().clear();
  SendMessageW(window.Handle(), WM_KEYUP, 'K', 0);
  // A key-up without an earlier key-down of ours produces no event.
  EXPECT_TRUE(Journal().empty()) << "a key-up without a key-down of ours is ignored";
  SendMessageW(window.Handle(), WM_KEYDOWN, 'K', 0);
  SendMessageW(window.Handle(), WM_CHAR, L'k', 0);
  window.host.FocusControl(c);
  // The focus moved to c, yet the key-up follows its key-down to b.
  SendMessageW(window.Handle(), WM_KEYUP, 'K', 0);
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::KeyDown));
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::Char));
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::KeyUp)) << "the key-up goes where the key-down went";
  EXPECT_EQ(0, CountEvents(L"c", UIEventKind::KeyUp));
  for (const SeenEvent& event : Journal()) {
    if (event.kind == UIEventKind::Char) {
      EXPECT_EQ(static_cast<WPARAM>(L'k'), event.wParam);
    }
  }
  LRESULT result = 0;
  // A system key goes to the focused c as a SysKey event while PreProcessMessage still returns
  // false.
  EXPECT_FALSE(window.host.PreProcessMessage(WM_SYSKEYDOWN, VK_F10, 0, result));
  EXPECT_EQ(1, CountEvents(L"c", UIEventKind::SysKey));
}

TEST_F(HostFocus, HoverShowsTheToolTipWithLanguageTextsExpanded) {
  Paint();
  // Language texts are shared by all hosts, so this entry is removed at the end of the test.
  CPaintHost::AddLanguageText(4711, L"Hello");
  b->SetToolTip(L"Say %{4711}");
  // The move hovers b first, so the hover at (120,20) belongs to b.
  SendMouse(window.Handle(), WM_MOUSEMOVE, 120, 20);
  LRESULT result = 0;
  EXPECT_TRUE(window.host.ProcessMessage(WM_MOUSEHOVER, 0, MAKELPARAM(120, 20), result));
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::MouseHover));
  HWND tip = window.host.ToolTipWindow();
  ASSERT_NE(nullptr, tip);
  wchar_t text[64] = {};
  TOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.hwnd = window.Handle();
  info.uId = reinterpret_cast<UINT_PTR>(window.Handle());
  info.lpszText = text;
  // The tool is keyed by the host window's handle, and TTM_GETTEXTW copies at most 64 characters
  // into text; "%{4711}" was expanded to "Hello".
  SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&info));
  EXPECT_STREQ(L"Say Hello", text);
  // A control without a tooltip: the hover still counts as handled, nothing is shown.
  EXPECT_TRUE(window.host.ProcessMessage(WM_MOUSEHOVER, 0, MAKELPARAM(20, 20), result));
  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
  // After WM_CLOSE no tooltip window is left; TearDown checks IsWindow before destroying the
  // window again.
  EXPECT_EQ(nullptr, window.host.ToolTipWindow()) << "closing destroys the tooltip window";
  CPaintHost::RemoveLanguageText(4711);
}

TEST_F(HostFocus, PreTranslateRoutesToTheHostOfTheWindow) {
  Paint();
  window.host.FocusControl(a);
  MSG msg = {};
  msg.hwnd = window.Handle();
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_TAB;
  // PreTranslate finds the host through msg.hwnd and lets it handle Tab, which moves the focus
  // from a to b.
  EXPECT_TRUE(CPaintHost::PreTranslate(&msg));
  EXPECT_EQ(b, window.host.FocusedControl());
  msg.hwnd = nullptr;
  // A null window or a null message reaches no host.
  EXPECT_FALSE(CPaintHost::PreTranslate(&msg));
  EXPECT_FALSE(CPaintHost::PreTranslate(nullptr));

  // A message of a child window reaches the host through its ancestors.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, window.Handle(), nullptr,
                               nullptr, nullptr);
  msg.hwnd = child;
  // Found through the child's parent, the host moves the focus on to c but returns false, so the
  // child still receives the key.
  EXPECT_FALSE(CPaintHost::PreTranslate(&msg));
  EXPECT_EQ(c, window.host.FocusedControl()) << "pre-processed, but the child still gets the key";
  DestroyWindow(child);
}

}  // namespace
