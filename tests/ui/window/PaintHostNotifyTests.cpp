/*
 * Tests the host's notifications, timers, scheduled deletion, behaviour when its window or the
 * host itself goes away, and the lists it keeps. Each Listener pushes into one shared Deliveries
 * vector under its own name, and so does SenderDelegate, which is attached to a control's own
 * onNotify. Comparing positions in that vector therefore shows the order of delivery across
 * listeners. The HostNotify fixture uses the window's beforeHost hook to collect the timer ids
 * Windows actually sends with WM_TIMER. TimerEvents counts the Timer events a control got for one
 * of its own ids. The fixture's controls are not Tab stops, and its setup paints and pumps before
 * clearing both records.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/ui/window/HostTestSupport.h"

using namespace SkinUI;
using namespace hosttest;

namespace {

// One delivered notification, tagged with the name of whoever received it.
struct Delivery {
  std::wstring listener;
  std::wstring type;
  CControlUI* sender;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Delivery>& Deliveries() {
  // A single function-local vector shared by every listener and the delegate, so one sequence
  // records the global order.
  static std::vector<Delivery> deliveries;
  return deliveries;
}

class Listener : public INotifyUI {
public:
  explicit Listener(const wchar_t* name) : m_name(name) {}
  void OnNotify(NotifyEvent& event) override {
    // Recording comes before the action, so a listener that removes itself still appears once.
    Deliveries().push_back(Delivery{m_name, event.type.GetData(), event.sender, event.wParam, event.lParam});
    if (action) {
      action(event);
    }
  }
  std::function<void(NotifyEvent&)> action;

private:
  std::wstring m_name;
};

bool SenderDelegate(void* param) {
  // param arrives as a pointer to the NotifyEvent being delivered.
  NotifyEvent* event = static_cast<NotifyEvent*>(param);
  Deliveries().push_back(Delivery{L"delegate", event->type.GetData(), event->sender, event->wParam, event->lParam});
  return true;
}

class HostNotify : public ::testing::Test {
protected:
  void SetUp() override {
    Journal().clear();
    Deliveries().clear();
    window.beforeHost = [this](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
      // These are the ids handed to Windows, which differ from the ids the controls passed to
      // StartTimer.
      if (msg == WM_TIMER) systemIds.push_back(wParam);
      return false;
    };
    ASSERT_NE(nullptr, window.Create());
    root = new CContainerUI();
    a = Place(root, new TestControl(L"a"), 10, 10, 60, 40);
    b = Place(root, new TestControl(L"b"), 100, 10, 150, 40);
    ASSERT_TRUE(window.host.AttachRoot(root));
    PaintPending(window.Handle());
    PumpPosted();
    Deliveries().clear();
    Journal().clear();
  }
  void TearDown() override {
    if (IsWindow(window.Handle())) {
      DestroyWindow(window.Handle());
    }
  }
  int TimerEvents(const wchar_t* control, WPARAM id) {
    int count = 0;
    for (const SeenEvent& event : Journal()) {
      // Adding each bool counts the matching events.
      count += event.control == control && event.kind == UIEventKind::Timer && event.wParam == id;
    }
    return count;
  }

  HostWindow window;
  CContainerUI* root = nullptr;
  TestControl* a = nullptr;
  TestControl* b = nullptr;
  std::vector<WPARAM> systemIds;
};

TEST_F(HostNotify, SynchronousNotificationReachesTheSendersDelegatesFirst) {
  Listener first(L"first");
  Listener second(L"second");
  ASSERT_TRUE(window.host.AddNotifyListener(&first));
  ASSERT_TRUE(window.host.AddNotifyListener(&second));
  // A null listener is rejected.
  EXPECT_FALSE(window.host.AddNotifyListener(nullptr));
  a->onNotify += SenderDelegate;
  window.host.Notify(a, L"click", 3, 4);
  // The sender's own delegate hears the notification first, then the listeners in the order they
  // were added.
  ASSERT_EQ(3u, Deliveries().size());
  EXPECT_EQ(L"delegate", Deliveries()[0].listener);
  EXPECT_EQ(L"first", Deliveries()[1].listener);
  EXPECT_EQ(L"second", Deliveries()[2].listener);
  EXPECT_EQ(a, Deliveries()[2].sender);
  EXPECT_EQ(3u, Deliveries()[2].wParam);
  window.host.RemoveNotifyListener(&first);
  window.host.RemoveNotifyListener(&second);
}

TEST_F(HostNotify, QueuedNotificationsCollapseOnlyWithoutRepeat) {
  Listener listener(L"l");
  window.host.AddNotifyListener(&listener);
  // The fifth argument true queues the notification; with the sixth false, a later one from the
  // same sender and type replaces the earlier one.
  window.host.Notify(a, L"changed", 1, 10, true, false);
  window.host.Notify(a, L"changed", 2, 20, true, false);
  window.host.Notify(b, L"changed", 5, 50, true, false);  // another sender stays apart
  EXPECT_TRUE(Deliveries().empty()) << "queued, not delivered yet";
  ASSERT_TRUE(PumpPosted());
  ASSERT_EQ(2u, Deliveries().size());
  EXPECT_EQ(a, Deliveries()[0].sender);
  // Only the second a notification survives, with wParam 2 and lParam 20; b's stays separate.
  EXPECT_EQ(2u, Deliveries()[0].wParam);
  EXPECT_EQ(20, Deliveries()[0].lParam);
  EXPECT_EQ(b, Deliveries()[1].sender);

  Deliveries().clear();
  // With the sixth argument true, both queued notifications are delivered in order.
  window.host.Notify(a, L"changed", 1, 10, true, true);
  window.host.Notify(a, L"changed", 2, 20, true, true);
  ASSERT_TRUE(PumpPosted());
  ASSERT_EQ(2u, Deliveries().size());
  EXPECT_EQ(1u, Deliveries()[0].wParam);
  EXPECT_EQ(2u, Deliveries()[1].wParam);
  window.host.RemoveNotifyListener(&listener);
}

TEST_F(HostNotify, ListenersRemovingThemselvesOrOthersWhileNotified) {
  Listener first(L"first");
  Listener second(L"second");
  Listener third(L"third");
  window.host.AddNotifyListener(&first);
  window.host.AddNotifyListener(&second);
  window.host.AddNotifyListener(&third);
  // first removes itself and second while the host is delivering to first.
  first.action = [&](NotifyEvent&) {
    window.host.RemoveNotifyListener(&first);
    window.host.RemoveNotifyListener(&second);
  };
  window.host.Notify(a, L"click");
  ASSERT_EQ(2u, Deliveries().size());
  EXPECT_EQ(L"first", Deliveries()[0].listener);
  // second is skipped and third still runs, so removing during delivery does not cut the loop
  // short.
  EXPECT_EQ(L"third", Deliveries()[1].listener) << "the removed one is skipped, the next one still runs";

  Deliveries().clear();
  third.action = [&](NotifyEvent&) { window.host.RemoveNotifyListener(&third); };
  window.host.Notify(a, L"click", 0, 0, true);
  window.host.Notify(a, L"click", 0, 0, true);
  ASSERT_TRUE(PumpPosted());
  // third removes itself on the first queued delivery, and no further delivery is recorded.
  EXPECT_EQ(1u, Deliveries().size());
}

TEST_F(HostNotify, TimersUseSystemIdsFrom17AndWrapAfter254) {
  // Only the 1st, 238th and 239th timers stay running; the others are stopped at once but keep
  // their records, so the counter advances through all of them.
  int started = 0;
  for (int id = 1; id <= 239; ++id) {
    // StartTimer's bool adds 1 for each started timer.
    started += window.host.StartTimer(a, id, 10);
    if (id != 1 && id != 238 && id != 239) {
      EXPECT_TRUE(window.host.StopTimer(a, id));
    }
  }
  EXPECT_EQ(239, started);
  PumpUntil([&] { return TimerEvents(L"a", 1) > 0 && TimerEvents(L"a", 238) > 0 && TimerEvents(L"a", 239) > 0; });
  ASSERT_TRUE(PumpPastTimers()) << "the stopped ones stay silent";
  const std::set<WPARAM> ids(systemIds.begin(), systemIds.end());
  // Worked numbers: timer id k gets system id 16 + k, so id 1 gets 17 and id 238 gets 254; id 239
  // gets 0, the value after the wrap.
  EXPECT_EQ((std::set<WPARAM>{0, 17, 254}), ids);
  EXPECT_GT(TimerEvents(L"a", 1), 0);
  EXPECT_GT(TimerEvents(L"a", 238), 0);
  EXPECT_GT(TimerEvents(L"a", 239), 0);
  // Timer 2 was stopped at once and never fires.
  EXPECT_EQ(0, TimerEvents(L"a", 2));
  window.host.StopAllTimers();
}

TEST_F(HostNotify, RestartingATimer) {
  ASSERT_TRUE(window.host.StartTimer(b, 9, 10));
  // A timer already running under the same id cannot be started again, even with another period.
  EXPECT_FALSE(window.host.StartTimer(b, 9, 5000)) << "already running";
  PumpUntil([&] { return TimerEvents(L"b", 9) > 0; });
  ASSERT_FALSE(systemIds.empty());
  const WPARAM first = systemIds.front();
  EXPECT_TRUE(window.host.StopTimer(b, 9));
  // A stopped timer cannot be stopped a second time.
  EXPECT_FALSE(window.host.StopTimer(b, 9));
  systemIds.clear();
  Journal().clear();
  ASSERT_TRUE(window.host.StartTimer(b, 9, 10));
  PumpUntil([&] { return TimerEvents(L"b", 9) > 0; });
  ASSERT_FALSE(systemIds.empty());
  EXPECT_EQ(first, systemIds.front()) << "the record and its system id are reused";
  // Stops every timer of b, so id 9 is no longer running.
  window.host.StopTimers(b);
  EXPECT_FALSE(window.host.StopTimer(b, 9));
}

TEST_F(HostNotify, DeletedControlNeverGetsItsTimer) {
  ASSERT_TRUE(window.host.StartTimer(a, 1, 10));
  window.host.Notify(a, L"late", 0, 0, true);
  Listener listener(L"l");
  window.host.AddNotifyListener(&listener);
  // Removing a deletes it while its timer and a queued notification are pending.
  root->Remove(a);
  ASSERT_TRUE(PumpPosted());
  ASSERT_TRUE(PumpPastTimers());
  EXPECT_EQ(0, TimerEvents(L"a", 1));
  ASSERT_EQ(1u, Deliveries().size()) << "the queued notification still goes out";
  // The queued notification still reaches listeners, but with a null sender instead of the deleted
  // one.
  EXPECT_EQ(nullptr, Deliveries()[0].sender) << "without its deleted sender";
  window.host.RemoveNotifyListener(&listener);
}

TEST_F(HostNotify, ScheduleDeleteFromTheClickHandlerDeletesAfterTheMessage) {
  const int live = LiveControls();
  bool aliveAfterHandler = false;
  a->hookKind = UIEventKind::ButtonUp;
  a->hook = [&](UIEvent&) {
    // Passing true detaches a without deleting it, so a's Parent is null and the live count is
    // unchanged after the handler.
    root->Remove(a, true);
    window.host.ScheduleDelete(a);
    // A second request for the same control still leads to one deletion.
    window.host.ScheduleDelete(a);  // a second request changes nothing
  };
  SendMouse(window.Handle(), WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
  SendMouse(window.Handle(), WM_LBUTTONUP, 20, 20);
  aliveAfterHandler = LiveControls() == live;
  EXPECT_TRUE(aliveAfterHandler);
  EXPECT_EQ(nullptr, a->Parent());
  ASSERT_TRUE(PumpPosted());
  // The deletion happens while posted messages are pumped, lowering the count by one.
  EXPECT_EQ(live - 1, LiveControls());
}

TEST_F(HostNotify, WindowDestroyedWithTimersAndQueuedWorkPending) {
  Listener listener(L"l");
  window.host.AddNotifyListener(&listener);
  ASSERT_TRUE(window.host.StartTimer(a, 1, 10));
  window.host.Notify(a, L"queued", 7, 0, true);
  root->Remove(b, true);
  window.host.ScheduleDelete(b);
  const int live = LiveControls();
  // The window goes while a timer, a queued notification and a scheduled deletion of b are all
  // pending.
  DestroyWindow(window.Handle());
  ASSERT_TRUE(PumpPosted());
  ASSERT_TRUE(PumpPastTimers());
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_EQ(0, TimerEvents(L"a", 1));
  // Nothing was delivered and no timer fired, and b still counts as live.
  EXPECT_EQ(live, LiveControls()) << "the posted message went with the window";

  // Bound to a new window, the host delivers what was queued.
  ASSERT_NE(nullptr, window.Create());
  PumpUntil([] { return !Deliveries().empty(); });
  ASSERT_TRUE(PumpPosted());
  ASSERT_EQ(1u, Deliveries().size());
  EXPECT_EQ(L"queued", Deliveries()[0].type);
  EXPECT_EQ(live - 1, LiveControls());
  window.host.RemoveNotifyListener(&listener);
}

TEST(HostLifetime, DestroyingTheHostWithPendingWorkFreesEverything) {
  const int live = LiveControls();
  {
    HostWindow window;
    ASSERT_NE(nullptr, window.Create());
    CContainerUI* root = new CContainerUI();
    TestControl* a = Place(root, new TestControl(L"a"), 0, 0, 10, 10);
    TestControl* b = Place(root, new TestControl(L"b"), 0, 0, 10, 10);
    window.host.AttachRoot(root);
    window.host.StartTimer(a, 1, 10);
    window.host.Notify(a, L"x", 0, 0, true);
    root->Remove(b, true);
    window.host.ScheduleDelete(b);
    DestroyWindow(window.Handle());
  }
  // Leaving the scope destroys the host, after which b, though detached and only scheduled, no
  // longer counts as live.
  EXPECT_EQ(live, LiveControls());
  // Nothing of the host is left to be called: neither its posted message nor its timer.
  EXPECT_TRUE(PumpPosted());
  EXPECT_TRUE(PumpPastTimers());
}

TEST_F(HostNotify, ListsOfTheHost) {
  // Native windows.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, window.Handle(), nullptr,
                               nullptr, nullptr);
  ASSERT_NE(nullptr, child);
  EXPECT_TRUE(window.host.AddNativeWindow(a, child));
  // The same pair cannot be added twice, and a null control is rejected.
  EXPECT_FALSE(window.host.AddNativeWindow(a, child));
  EXPECT_FALSE(window.host.AddNativeWindow(nullptr, child));
  // The rectangle is in the parent's client coordinates: left 5 plus width 20 gives right 25.
  const RECT rect = window.host.NativeWindowRect(child);
  EXPECT_EQ(5, rect.left);
  EXPECT_EQ(6, rect.top);
  EXPECT_EQ(25, rect.right);
  EXPECT_TRUE(window.host.RemoveNativeWindow(child));
  EXPECT_FALSE(window.host.RemoveNativeWindow(child));

  // Post-paint list.
  EXPECT_TRUE(window.host.AddPostPaint(a));
  EXPECT_TRUE(window.host.AddPostPaint(b));
  // Inserting b, which is already listed, returns true, yet the count stays at 2.
  EXPECT_TRUE(window.host.InsertPostPaint(b, 0));
  EXPECT_EQ(2, window.host.PostPaintCount());
  EXPECT_FALSE(window.host.AddPostPaint(nullptr));
  EXPECT_TRUE(window.host.RemovePostPaint(a));
  EXPECT_FALSE(window.host.RemovePostPaint(a));

  // Option groups.
  EXPECT_TRUE(window.host.AddOptionGroup(L"g", a));
  EXPECT_FALSE(window.host.AddOptionGroup(L"g", a));
  EXPECT_TRUE(window.host.AddOptionGroup(L"g", b));
  ASSERT_NE(nullptr, window.host.OptionGroup(L"g"));
  EXPECT_EQ(2, window.host.OptionGroup(L"g")->GetSize());
  window.host.RemoveOptionGroup(L"g", a);
  window.host.RemoveOptionGroup(L"g", b);
  // Removing the group's last member removes the group itself, so the lookup returns null.
  EXPECT_EQ(nullptr, window.host.OptionGroup(L"g"));
  EXPECT_TRUE(window.host.AddOptionGroup(L"h", a));
  window.host.RemoveAllOptionGroups();
  EXPECT_EQ(nullptr, window.host.OptionGroup(L"h"));
  DestroyWindow(child);
}

}  // namespace
