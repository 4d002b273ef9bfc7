#pragma once
#include <windows.h>

// The uninstall, run on the worker thread: core tunnel off, client processes ended, proxy off,
// installation and data folders, recorded shortcut, registry keys, start-menu entries. Reports
// through g_mainWnd's progress flags and restarts its progress timer after the install-location
// and the shortcut step. The argument is ignored.
void UninstallWorker(DWORD argument);
