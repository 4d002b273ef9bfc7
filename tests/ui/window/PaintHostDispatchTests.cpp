/*
 * Tests how CPaintHost turns window messages into control events, notifications and host state,
 * covering hit testing, capture, hover, filters, reflection, lookups and deletion during dispatch.
 * Most tests use the HostDispatch fixture. It builds a real HostWindow with two Tab-stop controls,
 * attaches the tree, paints and pumps posted work, and then clears the Journal so each test sees
 * only its own events. Input goes in either through SendMouse or SendMessageW on the window, or
 * directly through ProcessMessage. ProcessMessage's bool tells whether the host handled the
 * message, and its result parameter carries the answer. Recorder and CountingFilter are small
 * probes plugged into the host's notify and filter lists.
 */
#include <gtest/gtest.h>

#include "tests/ui/window/HostTestSupport.h"

using namespace SkinUI;
using namespace hosttest;

namespace {

// Records the notifications it gets, with how often the root had painted by then.
class Recorder : public INotifyUI {
public:
  // Type and sender go into parallel vectors, so index i of each belongs to the same notification;
  // the optional hook runs after recording, so it already finds its own event counted.
  void OnNotify(NotifyEvent& event) override {
    types.push_back(event.type.GetData());
    senders.push_back(event.sender);
    if (onNotify) {
      onNotify(event);
    }
  }
  std::vector<std::wstring> types;
  std::vector<CControlUI*> senders;
  // Empty by default, in which case the recorder only records.
  std::function<void(NotifyEvent&)> onNotify;
};

// A message filter that counts every message it sees and consumes only the one message number
// given at construction, answering 77 so a test can tell the filter's result apart from the
// host's.
class CountingFilter : public IMessageFilterUI {
public:
  explicit CountingFilter(UINT consumes) : m_consumes(consumes) {}
  LRESULT FilterMessage(UINT msg, WPARAM, LPARAM, bool& handled) override {
    ++seen;
    if (msg == m_consumes) {
      handled = true;
      return 77;
    }
    return 0;
  }
  // Counts every call, whether the message was consumed or not.
  int seen = 0;

private:
  UINT m_consumes;
};

// A painted window with a root container (not hit itself) and two controls:
// "a" at (10,10)-(60,40) and "b" at (100,10)-(150,40).
class HostDispatch : public ::testing::Test {
protected:
  void SetUp() override {
    Journal().clear();
    // Live control count before this fixture builds its tree.
    m_live = LiveControls();
    ASSERT_NE(nullptr, window.Create());
    root = new CContainerUI();
    // The root takes no mouse input, so a hit test lands only on a or b, and a point outside both
    // hits nothing at all.
    root->SetMouseEnabled(false);
    a = Place(root, new TestControl(L"a", ControlFlagTabStop), 10, 10, 60, 40);
    b = Place(root, new TestControl(L"b", ControlFlagTabStop), 100, 10, 150, 40);
    // The listener is registered before AttachRoot so notifications raised while attaching or
    // during the first paint are recorded too.
    window.host.AddNotifyListener(&recorder);
    ASSERT_TRUE(window.host.AttachRoot(root));
    // Painting and then pumping posted messages finishes the first layout and any queued work
    // before a test starts; the journal is cleared afterwards so none of that setup counts.
    PaintPending(window.Handle());
    PumpPosted();
    Journal().clear();
  }
  // The recorder is a fixture member, so it leaves the host's list before it is destroyed; the
  // window is destroyed only if it still exists.
  void TearDown() override {
    window.host.RemoveNotifyListener(&recorder);
    if (IsWindow(window.Handle())) {
      DestroyWindow(window.Handle());
    }
  }

  HWND Hwnd() { return window.Handle(); }

  HostWindow window;
  Recorder recorder;
  CContainerUI* root = nullptr;
  TestControl* a = nullptr;
  TestControl* b = nullptr;
  int m_live = 0;
};

// A host bound to no window handles none of these messages: every call returns false and leaves
// the 12345 sentinel untouched, so result is not written either.
TEST(HostWithoutWindow, AnswersNothingAndDeliversNothing) {
  CPaintHost host;
  const UINT messages[] = {WM_PAINT, WM_SIZE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_TIMER, CPaintHost::kAsyncMessage,
                           WM_ERASEBKGND, WM_NOTIFY, WM_COMMAND, WM_KEYDOWN, WM_CLOSE, WM_SETCURSOR};
  for (UINT msg : messages) {
    LRESULT result = 12345;
    EXPECT_FALSE(host.ProcessMessage(msg, 1, 0, result)) << msg;
    EXPECT_EQ(12345, result) << msg;
  }
  EXPECT_EQ(nullptr, host.ControlAt(POINT{1, 1}));
  EXPECT_FALSE(host.StartTimer(nullptr, 1, 10));
}

// (20,20) lies inside a's (10,10)-(60,40), so a is pressed, captures the mouse and, as a Tab stop,
// takes the focus.
TEST_F(HostDispatch, ClickDeliversButtonDownAndUpWithCapture) {
  SendMouse(Hwnd(), WM_LBUTTONDOWN, 20, 20, MK_LBUTTON | MK_SHIFT);
  ASSERT_EQ(1, CountEvents(L"a", UIEventKind::ButtonDown));
  EXPECT_EQ(MK_LBUTTON | MK_SHIFT, Journal().back().keyState);
  EXPECT_EQ(a, Journal().back().sender);
  EXPECT_TRUE(window.host.IsMouseCaptured());
  EXPECT_EQ(Hwnd(), GetCapture());
  EXPECT_EQ(a, window.host.FocusedControl()) << "a Tab stop takes the focus on button-down";

  // Moves go to the pressed control even over another one while captured.
  SendMouse(Hwnd(), WM_MOUSEMOVE, 120, 20, MK_LBUTTON);
  // (120,20) lies inside b, yet the move still goes to the pressed control a.
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseMove));
  EXPECT_EQ(0, CountEvents(L"b", UIEventKind::MouseEnter)) << "no hover change while captured";

  // The release over b still goes to a and ends the capture.
  SendMouse(Hwnd(), WM_LBUTTONUP, 120, 20);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::ButtonUp));
  EXPECT_EQ(0, CountEvents(L"b", UIEventKind::ButtonUp));
  EXPECT_FALSE(window.host.IsMouseCaptured());
  EXPECT_EQ(nullptr, GetCapture());

  // A second button-up without a pressed control is ignored.
  Journal().clear();
  SendMouse(Hwnd(), WM_LBUTTONUP, 20, 20);
  EXPECT_TRUE(Journal().empty());
}

// (300,200) is outside a and b, and the root is not mouse-enabled, so nothing is hit;
// ProcessMessage returns false and the focus stays on b.
TEST_F(HostDispatch, ButtonDownOverNoControlChangesNothing) {
  window.host.FocusControl(b);
  Journal().clear();
  LRESULT result = 0;
  const LPARAM point = MAKELPARAM(300, 200);
  EXPECT_FALSE(window.host.ProcessMessage(WM_LBUTTONDOWN, MK_LBUTTON, point, result));
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(b, window.host.FocusedControl());
  EXPECT_FALSE(window.host.IsMouseCaptured());
  SendMouse(Hwnd(), WM_LBUTTONUP, 300, 200);
  EXPECT_TRUE(Journal().empty()) << "nothing was pressed";
}

TEST_F(HostDispatch, HoverMovesAndTheMouseLeavingTheWindowLeavesTheControl) {
  std::vector<LPARAM> moves;
  // The hook sees each message before the host and lets it through by returning false; it records
  // the lParam of every move, including moves the host generates itself.
  window.beforeHost = [&](UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
    if (msg == WM_MOUSEMOVE) moves.push_back(lParam);
    return false;
  };
  SendMouse(Hwnd(), WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseEnter));
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseMove));
  SendMouse(Hwnd(), WM_MOUSEMOVE, 110, 20);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseLeave));
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::MouseEnter));

  // The cursor is far outside the window: the leave turns into a move to (-1, -1).
  SetCursorPos(5, 5);
  moves.clear();
  SendMessageW(Hwnd(), WM_MOUSELEAVE, 0, 0);
  ASSERT_EQ(1u, moves.size());
  // MAKELPARAM(-1, -1) fills the low 32 bits with 0xFFFFFFFF, and casting that to int gives -1, so
  // this one check covers both coordinates.
  EXPECT_EQ(-1, static_cast<int>(moves[0]));
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::MouseLeave));
  EXPECT_EQ(POINT({-1, -1}).x, window.host.MousePosition().x);

  // Tracking is requested again by the next move, and a second leave without it does nothing.
  moves.clear();
  // No move has arrived since the last leave, so no tracking was requested and this leave produces
  // no synthetic move.
  SendMessageW(Hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(moves.empty());
}

TEST_F(HostDispatch, LeaveListenersHearEveryHoverChange) {
  // b was added twice but receives only one leave, which shows the duplicate was dropped.
  window.host.AddLeaveListener(b);
  window.host.AddLeaveListener(b);  // no duplicates
  SendMouse(Hwnd(), WM_MOUSEMOVE, 20, 20);
  // The first move hovers a; (300,200) hits nothing, so a leaves and b, as a listener, is told as
  // well.
  SendMouse(Hwnd(), WM_MOUSEMOVE, 300, 200);
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::MouseLeave));
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseLeave));
  ASSERT_GE(Journal().size(), 2u);
  // Safe indexing: the assert above guarantees at least two entries.
  EXPECT_EQ(L"b", Journal()[Journal().size() - 2].control) << "listeners before the hovered control";
}

TEST_F(HostDispatch, FilterThatConsumesAButtonDownStillUpdatesTheMousePosition) {
  CountingFilter filter(WM_LBUTTONDOWN);
  // A null filter is rejected, while a real one is accepted.
  ASSERT_TRUE(window.host.AddMessageFilter(&filter));
  EXPECT_FALSE(window.host.AddMessageFilter(nullptr));
  EXPECT_EQ(77, SendMouse(Hwnd(), WM_LBUTTONDOWN, 33, 44, MK_LBUTTON));
  // Although the filter consumed the button-down, the host already recorded (33,44) as the mouse
  // position; no event, press or capture followed.
  EXPECT_EQ(33, window.host.MousePosition().x);
  EXPECT_EQ(44, window.host.MousePosition().y);
  EXPECT_TRUE(Journal().empty());
  EXPECT_FALSE(window.host.IsMouseCaptured());
  EXPECT_TRUE(window.host.RemoveMessageFilter(&filter));
  // The second removal finds nothing to remove.
  EXPECT_FALSE(window.host.RemoveMessageFilter(&filter));
}

TEST_F(HostDispatch, RightButtonUpClearsPressedBeforeTheContextMenu) {
  SendMouse(Hwnd(), WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::RightButtonDown));
  // Unlike the left button, the right button does not capture the mouse.
  EXPECT_FALSE(window.host.IsMouseCaptured());
  SendMouse(Hwnd(), WM_RBUTTONUP, 20, 20);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::RightButtonUp));
  POINT screen = {20, 20};
  ClientToScreen(Hwnd(), &screen);
  // WM_CONTEXTMENU carries screen coordinates, so the client point (20,20) is converted first;
  // after the right button-up nothing is pressed, and a gets no context-menu event.
  SendMessageW(Hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd()), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(0, CountEvents(L"a", UIEventKind::ContextMenu));

  // While still pressed, the context menu goes to the pressed control with itself as lParam.
  SendMouse(Hwnd(), WM_RBUTTONDOWN, 20, 20, MK_RBUTTON);
  SendMessageW(Hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Hwnd()), MAKELPARAM(screen.x, screen.y));
  ASSERT_EQ(1, CountEvents(L"a", UIEventKind::ContextMenu));
  // The event's lParam is the pressed control itself and its wParam is 0, not the message's
  // values.
  EXPECT_EQ(reinterpret_cast<LPARAM>(a), Journal().back().lParam);
  EXPECT_EQ(0u, Journal().back().wParam);
}

TEST_F(HostDispatch, WheelNeedsTheKeyboardFocusAndCursorNeedsNoControlWhileCaptured) {
  SetFocus(Hwnd());
  POINT screen = {20, 20};
  ClientToScreen(Hwnd(), &screen);
  // The wheel also carries screen coordinates; -WHEEL_DELTA in the high word is a negative delta,
  // which the event reports as wParam 1.
  SendMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
  ASSERT_EQ(1, CountEvents(L"a", UIEventKind::ScrollWheel));
  for (const SeenEvent& event : Journal()) {
    if (event.kind == UIEventKind::ScrollWheel) {
      EXPECT_EQ(1u, event.wParam) << "a negative delta gives wParam 1";
    }
  }
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseMove)) << "the hover follows with a move";

  // A popup window whose only job is to take the keyboard focus away from the host's window, after
  // which the wheel reaches no control.
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
  SetFocus(other);
  Journal().clear();
  SendMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
  EXPECT_EQ(0, CountEvents(L"a", UIEventKind::ScrollWheel));
  DestroyWindow(other);

  window.host.CaptureMouse();
  LRESULT result = 55;
  // While captured, WM_SETCURSOR is reported handled and result keeps its 55; after release, a
  // non-client hit code with wParam 0 is not handled.
  EXPECT_TRUE(window.host.ProcessMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(Hwnd()), MAKELPARAM(HTCLIENT, 0),
                                         result));
  EXPECT_EQ(55, result);
  window.host.ReleaseMouse();
  EXPECT_FALSE(window.host.ProcessMessage(WM_SETCURSOR, 0, MAKELPARAM(HTCAPTION, 0), result));
}

TEST_F(HostDispatch, SizeIsAlwaysHandledAndInvalidateNormalisesTheCallersRectangle) {
  LRESULT result = 0;
  EXPECT_TRUE(window.host.ProcessMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 230), result));
  RECT rect = {-5, -5, -10, 20};
  // Worked example: {-5,-5,-10,20} comes back as {0,0,0,20}, with the negative left, top and right
  // moved to 0 and the bottom kept.
  window.host.Invalidate(rect);
  EXPECT_EQ(0, rect.left);
  EXPECT_EQ(0, rect.top);
  EXPECT_EQ(0, rect.right);
  EXPECT_EQ(20, rect.bottom);
  // Background erasing is claimed with the answer 1.
  EXPECT_TRUE(window.host.ProcessMessage(WM_ERASEBKGND, 0, 0, result));
  EXPECT_EQ(1, result);
}

TEST_F(HostDispatch, WindowInitGoesOutOnceBeforeTheFirstPaintDraws) {
  // A separate window is used so the first paint after AttachRoot can be watched; the fixture's
  // window has already painted by now.
  HostWindow second;
  ASSERT_NE(nullptr, second.Create());
  CContainerUI* tree = new CContainerUI();
  int paints = 0;
  int paintsAtInit = -1;
  TestControl* probe = Place(tree, new TestControl(L"probe"), 0, 0, 50, 50);
  Recorder listener;
  // The probe's paint count is taken at the moment windowinit arrives; 0 there means the
  // notification preceded every draw.
  listener.onNotify = [&](NotifyEvent& event) {
    if (event.type == L"windowinit") paintsAtInit = probe->paints;
  };
  second.host.AddNotifyListener(&listener);
  second.host.AttachRoot(tree);
  UpdateWindow(second.Handle());
  // Read after the first paint; a count above zero shows that paint drew the tree.
  paints = probe->paints;
  InvalidateRect(second.Handle(), nullptr, FALSE);
  UpdateWindow(second.Handle());
  PumpPosted();
  int inits = 0;
  // Adding each bool comparison counts the windowinit entries; two paints and a pump still produce
  // exactly one.
  for (const std::wstring& type : listener.types) inits += type == L"windowinit";
  EXPECT_EQ(1, inits);
  EXPECT_EQ(0, paintsAtInit) << "sent before anything was drawn";
  EXPECT_GT(paints, 0);
  EXPECT_EQ(tree, listener.senders[0]);
  second.host.RemoveNotifyListener(&listener);
  DestroyWindow(second.Handle());
}

TEST_F(HostDispatch, LookupsByNameAndClass) {
  // twin is named "A" and later reclassed as Twin; same is a second control named "a", registered
  // by InitTree after a.
  TestControl* twin = Place(root, new TestControl(L"A"), 200, 10, 250, 40);
  twin->SetClass(L"Twin");
  TestControl* same = new TestControl(L"a");
  Place(root, same, 260, 10, 300, 40);
  window.host.InitTree(same, root);
  EXPECT_EQ(same, window.host.ControlByName(L"a")) << "the one registered last";
  EXPECT_EQ(a, window.host.SubControlByName(nullptr, L"A")) << "the first in search order, any case";
  // "*" matches every class, and the search reaches a before root because children are visited
  // ahead of their container.
  EXPECT_EQ(a, window.host.SubControlByClass(nullptr, L"*", 0)) << "children come before their container";
  EXPECT_EQ(twin, window.host.SubControlByClass(nullptr, L"Twin", 0));
  // Index 1 asks for the second Twin; there is only one, so nothing is found.
  EXPECT_EQ(nullptr, window.host.SubControlByClass(nullptr, L"Twin", 1));
  // Three controls keep the class Control: a, b and same; twin moved to Twin.
  EXPECT_EQ(3, window.host.SubControlsByClass(nullptr, L"Control").GetSize());
  EXPECT_EQ(root, window.host.SubControlsByClass(nullptr, L"Container")[0]);
  EXPECT_EQ(b, window.host.ControlAt(POINT{120, 20}));
  EXPECT_EQ(nullptr, window.host.ControlAt(POINT{390, 220}));

  // Renaming.
  EXPECT_TRUE(window.host.RenameControl(b, L"b"));
  EXPECT_FALSE(window.host.RenameControl(b, L"a")) << "taken";
  EXPECT_FALSE(window.host.RenameControl(b, L""));
  EXPECT_FALSE(window.host.RenameControl(nullptr, L"x"));
  EXPECT_TRUE(window.host.RenameControl(b, L"bee"));
  EXPECT_EQ(b, window.host.ControlByName(L"bee"));
  EXPECT_EQ(nullptr, window.host.ControlByName(L"b"));
  EXPECT_EQ(std::wstring(L"bee"), b->GetName().GetData());
}

TEST_F(HostDispatch, ControlsOfAnotherHostAreNeverServed) {
  CPaintHost other;
  // b now claims to belong to another host while it stays in this tree.
  b->AttachHost(&other, root, false);
  EXPECT_FALSE(window.host.RenameControl(b, L"zzz"));
  SendMouse(Hwnd(), WM_LBUTTONDOWN, 120, 20, MK_LBUTTON);
  SendMouse(Hwnd(), WM_MOUSEMOVE, 120, 20);
  // Because b names another host, the click and move over b deliver nothing, capture nothing, and
  // a focus request leaves no focus.
  EXPECT_TRUE(Journal().empty());
  EXPECT_FALSE(window.host.IsMouseCaptured());
  window.host.FocusControl(b);
  EXPECT_EQ(nullptr, window.host.FocusedControl());
  // Gives b back to this host before the test ends.
  b->AttachHost(&window.host, root, false);
}

TEST_F(HostDispatch, ControlDeletingItsOwnSubtreeFromItsClickHandler) {
  CContainerUI* box = new CContainerUI();
  // A floating box at offset (200,100) with size 100x100; killer fills its top-left 50x50, so
  // (210,110) hits killer.
  box->SetFloat(true);
  box->SetFixedOffset(CUISize(200, 100));
  box->SetFixedWidth(100);
  box->SetFixedHeight(100);
  root->Add(box);
  TestControl* killer = Place(box, new TestControl(L"killer"), 0, 0, 50, 50);
  window.host.InitTree(box, root);
  // Marking the host and the box for layout, then painting, lays out the newly added box before
  // the clicks.
  window.host.NeedUpdate();
  box->RequestLayout();
  UpdateWindow(Hwnd());
  const int live = LiveControls();
  killer->hookKind = UIEventKind::ButtonUp;
  // Removing box from inside killer's own button-up handler deletes killer while its event is
  // still being dispatched.
  killer->hook = [&](UIEvent&) { root->Remove(box); };
  // A running timer on killer checks that deletion also drops its timers.
  window.host.StartTimer(killer, 3, 10);
  SendMouse(Hwnd(), WM_MOUSEMOVE, 210, 110);
  SendMouse(Hwnd(), WM_LBUTTONDOWN, 210, 110, MK_LBUTTON);
  SendMouse(Hwnd(), WM_LBUTTONUP, 210, 110);
  // The live count drops by one and the name is no longer registered.
  EXPECT_EQ(live - 1, LiveControls());
  EXPECT_EQ(nullptr, window.host.ControlByName(L"killer"));
  Journal().clear();
  SendMouse(Hwnd(), WM_MOUSEMOVE, 20, 20);
  // After pumping past the timer period, killer got no timer event, and a fresh move enters a, so
  // no stale hover remains.
  ASSERT_TRUE(PumpPastTimers());
  EXPECT_EQ(0, CountEvents(L"killer", UIEventKind::Timer));
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::MouseEnter));
}

TEST_F(HostDispatch, PressedControlDeletedWhilePressedGivesTheCaptureBack) {
  a->hookKind = UIEventKind::ButtonDown;
  // a removes itself while its own button-down is being handled.
  a->hook = [&](UIEvent&) { root->Remove(a); };
  SendMouse(Hwnd(), WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  EXPECT_EQ(nullptr, window.host.ControlByName(L"a"));
  // The pressed control vanished, so the host gives up its capture and the window's capture is
  // released too.
  EXPECT_FALSE(window.host.IsMouseCaptured());
  EXPECT_EQ(nullptr, GetCapture());
  SendMouse(Hwnd(), WM_LBUTTONUP, 20, 20);
  // The later release finds no pressed control, and no focus is left.
  EXPECT_EQ(nullptr, window.host.FocusedControl());
}

}  // namespace

namespace {

// Records what the host reflects back to a child window.
LRESULT CALLBACK ReflectingChildProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= 0x2000 && msg < 0x3000) {  // reflected: the original number + 0x2000
    // The received message number is stored in a window property so the test can read back exactly
    // which message arrived.
    SetPropW(window, L"reflected", reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(msg)));
    // The distinct answer 99 shows that the host returned the child's own result.
    return 99;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

class ConsumingTranslator : public ITranslateAccelerator {
public:
  LRESULT Translate(const MSG* msg) override {
    ++seen;
    return msg->message == WM_KEYDOWN && msg->wParam == 'Z' ? 0 : 1;
  }
  int seen = 0;
};

TEST_F(HostDispatch, ChildNotificationsAreReflectedToTheChild) {
  WNDCLASSW childClass = {};
  childClass.lpfnWndProc = ReflectingChildProc;
  childClass.hInstance = GetModuleHandleW(nullptr);
  childClass.lpszClassName = L"SkinUIReflectingChild";
  RegisterClassW(&childClass);
  HWND child = CreateWindowExW(0, L"SkinUIReflectingChild", L"", WS_CHILD, 0, 0, 5, 5, Hwnd(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, child);
  struct Case {
    UINT msg;
    bool lParamIsHeader;
  } cases[] = {{WM_COMMAND, false}, {WM_CTLCOLOREDIT, false}, {WM_CTLCOLORSTATIC, false}, {WM_NOTIFY, true}};
  for (const Case& c : cases) {
    NMHDR header = {child, 1, 0};
    const LPARAM lParam = c.lParamIsHeader ? reinterpret_cast<LPARAM>(&header) : reinterpret_cast<LPARAM>(child);
    RemovePropW(child, L"reflected");
    LRESULT result = 0;
    EXPECT_TRUE(window.host.ProcessMessage(c.msg, 0, lParam, result)) << c.msg;
    EXPECT_EQ(99, result) << c.msg;
    // For example, WM_COMMAND (0x0111) must reach the child as 0x2111.
    EXPECT_EQ(c.msg + 0x2000, static_cast<UINT>(reinterpret_cast<UINT_PTR>(GetPropW(child, L"reflected")))) << c.msg;
  }
  LRESULT result = 0;
  // lParam 0 names no child window, so the command is left unhandled.
  EXPECT_FALSE(window.host.ProcessMessage(WM_COMMAND, 1, 0, result)) << "a menu command has no child";
  // A WM_NOTIFY with a null header is still reported handled.
  EXPECT_TRUE(window.host.ProcessMessage(WM_NOTIFY, 0, 0, result)) << "a null header is answered all the same";
  RemovePropW(child, L"reflected");
  DestroyWindow(child);
}

TEST_F(HostDispatch, MinMaxInfoPrintClientAndDoubleClick) {
  // A 0 component in these attributes leaves the system's value alone.
  window.host.SetWindowAttribute(L"mininfo", L"120,0");
  window.host.SetWindowAttribute(L"maxinfo", L"0,300");
  MINMAXINFO info = {};
  info.ptMinTrackSize = {1, 2};
  info.ptMaxTrackSize = {3, 4};
  LRESULT result = 0;
  // The host fills in the limits but returns false so default processing still runs: min x becomes
  // 120, min y stays 2, max x stays 3 and max y becomes 300.
  EXPECT_FALSE(window.host.ProcessMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), result));
  EXPECT_EQ(120, info.ptMinTrackSize.x);
  EXPECT_EQ(2, info.ptMinTrackSize.y) << "0 keeps the system's value";
  EXPECT_EQ(3, info.ptMaxTrackSize.x);
  EXPECT_EQ(300, info.ptMaxTrackSize.y);

  const int paints = a->paints;
  HDC screen = GetDC(Hwnd());
  HDC memory = CreateCompatibleDC(screen);
  // A 400x230 memory bitmap serves as the target DC that WM_PRINTCLIENT carries in wParam.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 400, 230);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_FALSE(window.host.ProcessMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT, result));
  // Still unhandled, but the tree painted into the given DC, so a painted exactly once more.
  EXPECT_EQ(paints + 1, a->paints) << "the tree painted into the given DC";
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(Hwnd(), screen);

  SendMouse(Hwnd(), WM_LBUTTONDBLCLK, 20, 20, MK_LBUTTON);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::DoubleClick));
  // A double-click presses and captures like a button-down, so the following release goes to a.
  EXPECT_TRUE(window.host.IsMouseCaptured());
  SendMouse(Hwnd(), WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(1, CountEvents(L"a", UIEventKind::ButtonUp)) << "the double-clicked control became pressed";
  EXPECT_FALSE(window.host.IsMouseCaptured());
}

TEST_F(HostDispatch, LayeredModeAnswersTheNonClientMessages) {
  LRESULT result = 5;
  // Without layered mode WM_NCPAINT is left to the default handling.
  EXPECT_FALSE(window.host.ProcessMessage(WM_NCPAINT, 1, 0, result));
  window.host.SetLayered(true);
  ASSERT_TRUE(window.host.IsLayered());
  EXPECT_TRUE(window.host.ProcessMessage(WM_NCPAINT, 1, 0, result));
  EXPECT_EQ(0, result);
  EXPECT_TRUE(window.host.ProcessMessage(WM_NCCALCSIZE, 0, 0, result));
  EXPECT_TRUE(window.host.ProcessMessage(WM_NCACTIVATE, 0, 0, result));
  // In layered mode WM_NCACTIVATE answers 1 for wParam 0 and 0 for wParam 1.
  EXPECT_EQ(1, result);
  EXPECT_TRUE(window.host.ProcessMessage(WM_NCACTIVATE, 1, 0, result));
  EXPECT_EQ(0, result);
  RECT rect = {10, 10, 20, 20};
  // Even in layered mode, Invalidate leaves this rectangle non-empty.
  window.host.Invalidate(rect);
  EXPECT_FALSE(IsRectEmpty(&rect));
  window.host.SetLayered(false);
}

TEST_F(HostDispatch, FocusFollowsANativeChildWindowAndWhenReady) {
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 100, 10, 50, 30, Hwnd(), nullptr, nullptr,
                              nullptr);
  ASSERT_NE(nullptr, edit);
  // The edit sits over b's area and is registered as b's native window.
  ASSERT_TRUE(window.host.AddNativeWindow(b, edit));
  SetFocus(Hwnd());
  window.host.FocusControl(a);
  // When the edit takes the focus away from the host's window, the host moves its own focus to b.
  SetFocus(edit);
  EXPECT_EQ(b, window.host.FocusedControl()) << "the host's window lost the focus to b's child window";
  DestroyWindow(edit);

  // FocusWhenReady does not focus b at once; the focus stays on a until the next paint moves it to
  // b.
  window.host.FocusWhenReady(b);
  EXPECT_EQ(a, window.host.FocusedControl()) << "the Tab stop before b, without events";
  InvalidateRect(Hwnd(), nullptr, FALSE);
  PaintPending(Hwnd());
  EXPECT_EQ(b, window.host.FocusedControl());
}

TEST_F(HostDispatch, TranslatorsAndPreFiltersSeeQueuedMessagesFirst) {
  ConsumingTranslator translator;
  CountingFilter preFilter(WM_CHAR);
  window.host.AddAcceleratorTranslator(&translator);
  window.host.AddPreFilter(&preFilter);
  MSG msg = {Hwnd(), WM_KEYDOWN, 'Z', 0, 0, {0, 0}};
  // 'Z' is consumed by the translator and 'Y' is not; WM_CHAR passes the translator and is
  // consumed by the pre-filter.
  EXPECT_TRUE(CPaintHost::PreTranslate(&msg));
  msg.wParam = 'Y';
  EXPECT_FALSE(CPaintHost::PreTranslate(&msg));
  msg.message = WM_CHAR;
  EXPECT_TRUE(CPaintHost::PreTranslate(&msg)) << "a pre-filter consumed it";
  // The translator was asked about all three messages, including the one the pre-filter consumed.
  EXPECT_EQ(3, translator.seen);
  EXPECT_TRUE(window.host.RemoveAcceleratorTranslator(&translator));
  EXPECT_TRUE(window.host.RemovePreFilter(&preFilter));
  // With both removed, nothing consumes the character any more.
  EXPECT_FALSE(CPaintHost::PreTranslate(&msg));

  // The host's own loop ends with WM_QUIT and dispatches what is not consumed on the way.
  PostMessageW(Hwnd(), WM_KEYDOWN, 'K', 0);
  PostQuitMessage(0);
  window.host.FocusControl(b);
  Journal().clear();
  CPaintHost::RunMessageLoop();
  EXPECT_EQ(1, CountEvents(L"b", UIEventKind::KeyDown));
}

}  // namespace
