#pragma once
#include <windows.h>

// The uninstall, run on the worker thread: core tunnel off, client processes ended, proxy off,
// installation and data folders, recorded shortcut, registry keys, start-menu entries; the
// per-user ones for the user ChooseInteractiveUser gives (InteractiveUser.h). Reports
// through g_mainWnd's progress flags, and through ReportStepDone after the install-location step,
// the shortcut step and the last step. The argument is ignored.
void UninstallWorker(DWORD argument);

// Tells the main window, through its message queue, that the worker wrote a progress flag
// (WM_UNINSTALL_STEP_DONE). The worker never touches the window's timer itself: a restart from
// this thread could land between the tick's reading of a flag and its halting of the bar, and be
// killed by it. Null: nothing.
void ReportStepDone(HWND window);
