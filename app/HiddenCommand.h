#pragma once
#include <string>

// Commands of the command interpreter, run hidden. The uninstaller runs with administrator rights,
// so every program is named by its full path in the system folder and the interpreter runs in
// that folder: a cmd.exe or timeout.exe planted beside the executable or in the working folder
// it was started from is never the one that runs.

// The system folder (GetSystemDirectoryW; a 32-bit process on 64-bit Windows gets the redirected
// one, whose cmd.exe and timeout.exe are the right ones for it), without a trailing backslash;
// empty when the system does not say.
std::wstring SystemFolder();

// The interpreter's command line for `commands`:
//   "<systemFolder>\cmd.exe" /D /C "<commands>"
// /D leaves out the AutoRun commands of the registry, which any program of the user may set.
// The interpreter removes the outer quotes around `commands` again, so `commands` may begin with
// a quoted program path. Empty when `systemFolder` is empty.
std::wstring InterpreterCommandLine(const std::wstring& systemFolder, const std::wstring& commands);

// Starts "<systemFolder>\cmd.exe" with `commandLine` (from InterpreterCommandLine) with no window
// (CREATE_NO_WINDOW, SW_HIDE), inheriting the environment, in `systemFolder` as working folder,
// and returns at once without waiting; false when it could not be started.
bool StartHiddenInterpreter(const std::wstring& systemFolder, std::wstring commandLine);

// True when `path` can be written into an interpreter command between double quotes and is taken
// literally there: no double quote, and no '%' or '!', which the interpreter would expand.
bool IsLiteralForInterpreter(const std::wstring& path);
