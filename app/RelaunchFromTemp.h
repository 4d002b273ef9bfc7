#pragma once
#include <stddef.h>

#include <string>

// True when the executable at `exePath` lies in `folder` (a folder path ending in a backslash),
// both compared in their long form and without regard to case, so that an 8.3 TEMP such as
// C:\Users\ADMINI~1\AppData\Local\Temp still matches the long path the module reports. An empty
// folder matches every path: without TEMP the uninstaller runs where it was started.
bool IsRunningFromFolder(const std::wstring& exePath, const std::wstring& folder);

// The hidden command that starts `target` one second after the running process has ended.
std::wstring RelaunchCommand(const std::wstring& target);

// Makes sure the uninstaller runs from "%TEMP%\uninstall.exe". Returns true to go on in place;
// otherwise copies itself there, starts the copy through RelaunchCommand and ends the process
// with 0 (it does not return). Returns false only when the copy fails, with the error text
// written into `message` (at most `capacity` characters plus the terminator).
bool RelaunchFromTemp(wchar_t* message, size_t capacity);
