#pragma once
#include <windows.h>

// The whole life of the uninstaller process; returns the process exit code (UninstallReport.h).
int UninstallerMain(HINSTANCE instance);

// The text of the /? box: the switches and the exit codes.
const wchar_t* UsageText();
