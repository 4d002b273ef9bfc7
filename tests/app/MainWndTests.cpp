// The main window's progress bar and how the window ends. The bar runs in the real window, built
// from the product's skin, with the tick and the worker's reports driven by the test; the endings
// that end the process run in main_window_probe, one process per case.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/MainWnd.h"
#include "app/SkinResource.h"
#include "app/UninstallWorker.h"
#include "tests/app/EngineFixtures.h"
#include "tests/app/MainWndTestAccess.h"
#include "tests/support/ProcessRunner.h"
#include "ui/window/ControlUI.h"

using namespace enginetest;
using BarStep = MainWndTestAccess::BarStep;

namespace {

DWORD WINAPI RunFunction(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

// Runs `work` on a thread of its own, as the worker would, and waits until it is done.
void OnWorkerThread(const std::function<void()>& work) {
  HANDLE thread = CreateThread(nullptr, 0, &RunFunction, const_cast<std::function<void()>*>(&work), 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
}

class ProgressBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SkinUI::CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));
    skinLoaded_ = LoadSkinArchiveResource();
  }

  void SetUp() override {
    ASSERT_TRUE(skinLoaded_);
    window_ = std::make_unique<CMainWnd>();
    // Never shown: nothing is painted, and nothing can start the real uninstall.
    ASSERT_NE(window_->CreateNative(nullptr, L"progress bar test", WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    MainWndTestAccess::Quiet(*window_);
    MainWndTestAccess::StartProgress(*window_);
    bar_ = MainWndTestAccess::Bar(*window_);
    percent_ = MainWndTestAccess::Percent(*window_);
    ASSERT_NE(bar_, nullptr);
    ASSERT_NE(percent_, nullptr);
    ASSERT_EQ(bar_->FixedWidth(), 1) << "the layout's start width";
  }

  void TearDown() override {
    if (!window_) return;
    DestroyWindow(window_->Handle());
    window_.reset();
    // Other tests of this program register a window class of that name themselves.
    UnregisterClassW(L"CMainWnd", GetModuleHandleW(nullptr));
  }

  HWND Window() const { return window_->Handle(); }
  UninstallProgress& Flags() { return window_->Progress(); }

  struct Tick {
    int width;          // before the tick
    std::wstring text;  // the percentage it showed
    std::wstring value;  // the bar's value for screen readers after the tick
    int widthAfter;
    bool timerRunning;  // false: the tick killed the timer, the bar halts
  };

  // One tick as the timer delivers it. The timer is started first so that whether the tick
  // left it running can be read afterwards (KillTimer fails for a timer that is gone).
  Tick TickOnce() {
    SetTimer(Window(), kProgressTimerId, kProgressTimerPeriodMs, nullptr);
    const int width = bar_->FixedWidth();
    SendMessageW(Window(), WM_TIMER, kProgressTimerId, 0);
    const std::wstring text = percent_->GetText().GetData();
    return Tick{width, text, bar_->AccessibleValue(), bar_->FixedWidth(),
                KillTimer(Window(), kProgressTimerId) != FALSE};
  }

  // Ticks until one leaves the timer stopped or the bar is full; counts the widening ticks.
  Tick TickUntilHaltOrFull(int& widened) {
    for (int i = 0; i < 1000; ++i) {
      const Tick tick = TickOnce();
      EXPECT_EQ(tick.value, tick.text) << "screen readers read the percentage shown";
      if (!tick.timerRunning || tick.width >= CMainWnd::kFullBar) return tick;
      if (tick.widthAfter == tick.width + CMainWnd::kBarStep) ++widened;
    }
    return Tick{-1, L"", L"", -1, true};
  }

  // Runs the window's messages until `done`, or false after boundMs. The finish message would
  // schedule the deletion of this test program: it is never dispatched here.
  bool PumpUntil(const std::function<bool()>& done, DWORD boundMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > boundMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_UNINSTALL_FINISHED) {
          ADD_FAILURE() << "finish message without a finished worker";
          continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return true;
  }

  static bool skinLoaded_;
  std::unique_ptr<CMainWnd> window_;
  SkinUI::CControlUI* bar_ = nullptr;
  SkinUI::CControlUI* percent_ = nullptr;
};

bool ProgressBar::skinLoaded_ = false;

// 3 pixels a tick from 1 to 400, halting at 220 (55%) and 313 (78%) until the flags are set:
// 133 widening ticks in all, each showing the percentage of the width it started from.
TEST_F(ProgressBar, WidensThreePixelsATickAndHaltsAtEachGateUntilItsFlagIsSet) {
  int widened = 0;
  const Tick first = TickOnce();
  EXPECT_EQ(first.text, L"0%");
  EXPECT_EQ(first.value, L"0%");
  EXPECT_EQ(first.widthAfter, 4);
  EXPECT_TRUE(first.timerRunning);
  ++widened;

  struct Gate {
    int width;
    const wchar_t* text;
    std::atomic<BYTE>* flag;
  } gates[] = {{220, L"55%", &Flags().locationStepDone}, {313, L"78%", &Flags().shortcutStepDone}};
  for (const Gate& gate : gates) {
    const Tick halt = TickUntilHaltOrFull(widened);
    EXPECT_EQ(halt.width, gate.width);
    EXPECT_EQ(halt.text, gate.text);
    EXPECT_FALSE(halt.timerRunning) << "the bar halts at " << gate.width;
    EXPECT_EQ(halt.widthAfter, gate.width);
    const Tick again = TickOnce();
    EXPECT_EQ(again.widthAfter, gate.width) << "no flag, no move";
    EXPECT_FALSE(again.timerRunning);
    *gate.flag = 1;
  }
  const Tick full = TickUntilHaltOrFull(widened);
  EXPECT_EQ(full.width, CMainWnd::kFullBar);
  EXPECT_EQ(full.text, L"100%");
  EXPECT_TRUE(full.timerRunning) << "a full bar keeps ticking until the worker has finished";
  EXPECT_EQ(full.widthAfter, CMainWnd::kFullBar);
  EXPECT_EQ(widened, 133);
}

// The status line tells how it ended: a bar halted for good once the worker has finished (a
// step failed), and the end; only the text changes. (The interface of the test prefix is English.)
TEST_F(ProgressBar, StatusSaysWhenTheBarHaltsForGoodAndWhenTheUninstallIsComplete) {
  SkinUI::CControlUI* status = MainWndTestAccess::Host(*window_).ControlByName(L"status_lab");
  ASSERT_NE(status, nullptr);
  ASSERT_FALSE(CMainWnd::IsChineseUi());
  const std::wstring running = status->GetText().GetData();
  const RECT place = status->ItemRect();
  int widened = 0;
  const Tick halt = TickUntilHaltOrFull(widened);
  ASSERT_EQ(halt.width, 220);
  EXPECT_EQ(status->GetText().GetData(), running) << "the worker may still set the flag";
  Flags().finished = 1;  // without the install location
  TickOnce();
  EXPECT_STREQ(status->GetText().GetData(), L"Some items remain. Close to finish.");
  const RECT after = status->ItemRect();
  EXPECT_TRUE(EqualRect(&place, &after)) << "the layout stays";

  Flags().locationStepDone = 1;
  Flags().shortcutStepDone = 1;
  for (int i = 0; i < 1000 && bar_->FixedWidth() < CMainWnd::kFullBar; ++i) TickOnce();
  TickOnce();  // full and finished: the finish message is posted
  EXPECT_STREQ(status->GetText().GetData(), L"Uninstall complete.");
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, Window(), WM_UNINSTALL_FINISHED, WM_UNINSTALL_FINISHED, PM_REMOVE))
      << "taken out, never dispatched: it would schedule the deletion of this test program";
}

TEST(ProgressBarStep, FinishesOnlyWhenFullAndFinished) {
  struct Case {
    int width;
    BYTE location, shortcut, finished;
    BarStep expected;
  } cases[] = {
      {218, 0, 0, 0, BarStep::Widen},  {219, 0, 0, 1, BarStep::Halt},  {313, 0, 1, 1, BarStep::Halt},
      {397, 1, 1, 1, BarStep::Widen},  {400, 1, 1, 0, BarStep::WaitFull}, {400, 1, 1, 1, BarStep::Finish},
      {400, 0, 1, 1, BarStep::Halt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainWndTestAccess::NextBarStepFor(c.width, c.location, c.shortcut, c.finished), c.expected)
        << "width " << c.width << ", flags " << int(c.location) << int(c.shortcut) << int(c.finished);
  }
}

// The race between the tick and the worker, played in a fixed order: the tick reads a gate's
// flag as 0 and decides to halt; the worker sets the flag and reports; only then does the tick
// halt the bar. The report must still move the bar on (and of course when it comes later).
TEST_F(ProgressBar, WorkerReportBetweenTheTicksReadAndItsHaltIsNotLost) {
  struct Case {
    const char* what;
    int gateWidth;
    bool locationDoneBefore;
    std::atomic<BYTE>* flag;
    bool reportBeforeHalt;
  } cases[] = {
      {"first gate, report before the halt", 220, false, &Flags().locationStepDone, true},
      {"first gate, report after the halt", 220, false, &Flags().locationStepDone, false},
      {"second gate, report before the halt", 313, true, &Flags().shortcutStepDone, true},
      {"second gate, report after the halt", 313, true, &Flags().shortcutStepDone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flags().locationStepDone = c.locationDoneBefore ? 1 : 0;
    Flags().shortcutStepDone = 0;
    bar_->SetFixedWidth(c.gateWidth);
    SetTimer(Window(), kProgressTimerId, kProgressTimerPeriodMs, nullptr);

    const BarStep step = MainWndTestAccess::NextBarStep(*window_, c.gateWidth);
    ASSERT_EQ(step, BarStep::Halt);
    const auto worker = [&] {
      *c.flag = 1;
      ReportStepDone(Window());
    };
    if (c.reportBeforeHalt) OnWorkerThread(worker);
    MainWndTestAccess::TakeBarStep(*window_, step, c.gateWidth);
    if (!c.reportBeforeHalt) OnWorkerThread(worker);

    EXPECT_TRUE(PumpUntil([&] { return bar_->FixedWidth() > c.gateWidth; }, 10000))
        << "the bar stays at " << bar_->FixedWidth() << " although the step was reported";
  }
}

// ---- Endings that end the process

class MainWindowEnding : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(scratch_);
    ASSERT_TRUE(MakeFolder(scratch_));
    ASSERT_FALSE(FixtureExe(L"main_window_probe.exe").empty()) << "QV_FIXTURE_DIR not set";
  }
  void TearDown() override { RemoveTree(scratch_); }

  // A copy of the probe in the prefix, so that a self-deletion takes only the copy.
  std::wstring Probe(const char* mode) {
    const std::wstring path = scratch_ + L"\\" + std::wstring(mode, mode + strlen(mode)) + L".exe";
    EXPECT_TRUE(CopyFileW(FixtureExe(L"main_window_probe.exe").c_str(), path.c_str(), FALSE));
    return path;
  }

  static bool GoneWithin(const std::wstring& path, DWORD boundMs) {
    const DWORD start = GetTickCount();
    while (Exists(path)) {
      if (GetTickCount() - start > boundMs) return false;
      Sleep(50);
    }
    return true;
  }

  const std::wstring scratch_ = L"C:\\qv-main-window";
};

// Alt+F4 on a bar halted at a gate: once the worker has finished, nothing else would end the
// program, so the hidden window ends it as the close button does, whichever came first.
TEST_F(MainWindowEnding, HiddenWindowEndsTheProgramOnceTheWorkerHasFinished) {
  for (const char* mode : {"close-finished", "finish-hidden"}) {
    SCOPED_TRACE(mode);
    const std::wstring probe = Probe(mode);
    const auto run = testsupport::RunProcess(L"\"" + probe + L"\" " + std::wstring(mode, mode + strlen(mode)), 30000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut) << "the hidden window kept the program alive";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(GoneWithin(probe, 20000)) << "the program did not schedule its deletion";
  }
}

// The close button, Alt+F4 and Escape while the steps run: the window hides at once, the steps
// run to their end, and only then does the program end (with its self-deletion). Never a client
// left half-removed by a worker stopped in the middle.
TEST_F(MainWindowEnding, ClosingDuringTheStepsHidesTheWindowAndEndsOnceTheStepsAreDone) {
  struct Case {
    const char* mode;
    const char* what;
  } cases[] = {
      {"close-click", "a click on the close button"},
      {"close-altf4", "Alt+F4"},
      {"close-escape", "Escape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring eventName = L"Local\\qv-main-window-probe-steps-done";
    HANDLE stepsDone = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(stepsDone, nullptr);
    const std::wstring probe = Probe(c.mode);
    const auto run = testsupport::RunProcess(
        L"\"" + probe + L"\" " + std::wstring(c.mode, c.mode + strlen(c.mode)) + L" " + eventName, 60000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut) << "the program did not end";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(WaitForSingleObject(stepsDone, 0), WAIT_OBJECT_0) << "the program ended before the steps were done";
    EXPECT_TRUE(GoneWithin(probe, 20000)) << "the program did not schedule its deletion";
    CloseHandle(stepsDone);
  }
}

// Any answer of the confirmation box but OK is a cancel: here the box goes with its owner and
// answers 0.
TEST_F(MainWindowEnding, ConfirmationBoxGoneWithItsOwnerIsACancel) {
  const std::wstring probe = Probe("box-gone");
  const auto run = testsupport::RunProcess(L"\"" + probe + L"\" box-gone", 30000);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1602u) << "exit code 10: the program went on without an OK";
  EXPECT_TRUE(Exists(probe)) << "a cancel deletes nothing";
}

TEST_F(MainWindowEnding, ShownHaltedWindowWaitsForTheUserAfterTheWorkerHasFinished) {
  const std::wstring probe = Probe("finish-visible");
  const auto run = testsupport::RunProcess(L"\"" + probe + L"\" finish-visible", 30000);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0u) << "exit code 6: the window closed by itself";
}

// The window's first frame is on the screen before the confirmation box is made: the box is
// asked for only after the paint that follows "windowinit".
TEST_F(MainWindowEnding, FirstFrameIsComposedBeforeTheConfirmationBox) {
  const std::wstring probe = Probe("first-frame");
  const auto run = testsupport::RunProcess(L"\"" + probe + L"\" first-frame", 30000);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1602u) << "exit code 7: the box was created before the window's first frame";
}

// The stop's last resort: a worker still running 3 s after the window went, terminated while it
// holds the heaps' locks. The window is hidden before the wait, and the process then ends with
// 1603 at once (the steps did not all run): no teardown may wait for the locks the dead worker
// left behind.
TEST_F(MainWindowEnding, WorkerTerminatedInsideAHeapCallEndsTheProcessWithoutTeardown) {
  struct Case {
    const char* mode;
    const char* what;
  } cases[] = {
      {"stuck-quit", "the message loop ended with the window still shown"},
      {"stuck-close", "the window was destroyed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring eventName = L"Local\\qv-main-window-probe-hidden";
    HANDLE hidden = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(hidden, nullptr);
    const std::wstring probe = Probe(c.mode);
    const auto run = testsupport::RunProcess(
        L"\"" + probe + L"\" " + std::wstring(c.mode, c.mode + strlen(c.mode)) + L" " + eventName, 60000);
    std::printf("[ measured ] %s: the probe ended after %lu ms\n", c.mode, run.elapsedMs);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut) << "the teardown waited for a lock the terminated worker held";
    EXPECT_EQ(run.exitCode, 1603u) << "exit code 9: the process went on after terminating its worker";
    EXPECT_EQ(WaitForSingleObject(hidden, 0), WAIT_OBJECT_0) << "the window was still shown during the wait";
    CloseHandle(hidden);
  }
}

}  // namespace
