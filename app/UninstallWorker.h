#pragma once
#include <windows.h>

#include <string>
#include <vector>

class IUninstallReport;

// What the uninstall is told and tells back beyond the window's flags. Lives in UninstallerMain's
// frame for the whole run; not owned by the worker.
struct UninstallJob {
  IUninstallReport* report = nullptr;  // not owned; null: nobody is told
  // The image of the process that started this copy and waits for it (empty: none): it and the
  // folders holding it are not counted as left, they go once that process has ended.
  std::wstring goesLater;
  std::vector<std::wstring> later;  // filled by the steps: what goes once it has ended
  bool ran = false;                 // the steps ran (the user confirmed, or a silent run)
};

// The job the worker thread takes; set by UninstallerMain before the worker starts, null otherwise.
extern UninstallJob* g_uninstallJob;

// The uninstall, run on the worker thread: core tunnel off, client processes ended, proxy off,
// installation and data folders, recorded shortcut, registry keys, start-menu entries; the
// per-user ones for the user ChooseInteractiveUser gives (InteractiveUser.h). Reports
// through g_mainWnd's progress flags, and through ReportStepDone after the install-location step,
// the shortcut step and the last step; each step to g_uninstallJob's report. The argument is
// ignored. Once the window is gone, the steps the window would be told of are skipped.
void UninstallWorker(DWORD argument);

// The same steps for a run without a window (silent): all of them, in the same order.
void RunUninstallStepsWithoutWindow(UninstallJob& job);

// Tells the main window, through its message queue, that the worker wrote a progress flag
// (WM_UNINSTALL_STEP_DONE). The worker never touches the window's timer itself: a restart from
// this thread could land between the tick's reading of a flag and its halting of the bar, and be
// killed by it. Null: nothing.
void ReportStepDone(HWND window);
