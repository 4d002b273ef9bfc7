#pragma once
// The one definition of the tests' way into CMainWnd, shared by engine_tests and the probe
// programs that run the window in a process of their own.
#include <windows.h>

#include "app/MainWnd.h"

class MainWndTestAccess {
 public:
  using BarStep = CMainWnd::BarStep;

  // The window no longer hears "windowinit": no confirmation box and no real worker start.
  // Call right after creation, before any message is pumped.
  static void Quiet(CMainWnd& window) { window.paintHost.RemoveNotifyListener(&window); }
  // Lays the tree out and paints it once ("windowinit" goes by unheard while quiet), then hears
  // the close button again.
  static void PaintAndListen(CMainWnd& window) {
    LRESULT ignored = 0;
    window.paintHost.ProcessMessage(WM_PAINT, 0, 0, ignored);
    window.paintHost.AddNotifyListener(&window);
  }

  // What the confirmed uninstall does before it starts the worker: finds the bar and the
  // percentage, clears the gate flags and starts the progress timer.
  static void StartProgress(CMainWnd& window) { window.StartProgress(); }

  static SkinUI::CControlUI* Bar(CMainWnd& window) { return window.progressBar; }
  static SkinUI::CControlUI* Percent(CMainWnd& window) { return window.percentLabel; }
  static CWndThread& Threads(CMainWnd& window) { return window.thread; }
  static SkinUI::CPaintHost& Host(CMainWnd& window) { return window.paintHost; }

  // The two halves of one tick, so that a test can put the worker between them.
  static BarStep NextBarStep(CMainWnd& window, int width) {
    UninstallProgress& flags = window.progress;
    return CMainWnd::NextBarStep(width, flags.locationStepDone, flags.shortcutStepDone, flags.finished);
  }
  static void TakeBarStep(CMainWnd& window, BarStep step, int width) { window.TakeBarStep(step, width); }
  static BarStep NextBarStepFor(int width, BYTE locationStepDone, BYTE shortcutStepDone, BYTE finished) {
    return CMainWnd::NextBarStep(width, locationStepDone, shortcutStepDone, finished);
  }
};
