#pragma once
#include <windows.h>

// The whole life of the uninstaller process; returns the process exit code (always 0).
int UninstallerMain(HINSTANCE instance);
