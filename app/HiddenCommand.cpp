/*
 * Builds and starts hidden command-interpreter runs from one system-folder lookup. SystemFolder
 * supplies the folder that InterpreterCommandLine and StartHiddenInterpreter both take, so the
 * interpreter's path and its working folder come from the same place. IsLiteralForInterpreter
 * screens a path before it is quoted into a command.
 */
#include "app/HiddenCommand.h"

#include <windows.h>

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // Zero means failure. A result of MAX_PATH or more is the size the buffer would have needed, so
  // no text was written.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring result(folder, length);
  while (!result.empty() && result.back() == L'\\') result.pop_back();
  return result;
}

std::wstring InterpreterCommandLine(const std::wstring& systemFolder, const std::wstring& commands) {
  if (systemFolder.empty()) return std::wstring();
  return L"\"" + systemFolder + L"\\cmd.exe\" /D /C \"" + commands + L"\"";
}

bool StartHiddenInterpreter(const std::wstring& systemFolder, std::wstring commandLine) {
  if (systemFolder.empty() || commandLine.empty()) return false;
  const std::wstring interpreter = systemFolder + L"\\cmd.exe";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line: it gets our own copy.
  if (!CreateProcessW(interpreter.c_str(), &commandLine[0], nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, systemFolder.c_str(), &startup, &process)) {
    return false;
  }
  // The call does not wait for the interpreter, so neither handle is used. Closing them does not
  // end the process.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool IsLiteralForInterpreter(const std::wstring& path) {
  // Empty counts as not literal, so a command is never built around an empty quoted path.
  return !path.empty() && path.find_first_of(L"\"%!") == std::wstring::npos;
}
