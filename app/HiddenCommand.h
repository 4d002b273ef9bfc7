#pragma once
#include <string>

// Starts a command line with no window (CREATE_NO_WINDOW, SW_HIDE), inheriting environment and
// current folder, and returns at once without waiting; false when it could not be started.
bool StartHiddenCommand(std::wstring commandLine);
