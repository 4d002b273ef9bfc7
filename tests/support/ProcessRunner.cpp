/*
 * Starts command lines as hidden processes, waits for them with a time-out and reports the
 * outcome, and adds small path checks for the tests. StartProcess returns only the process handle,
 * and RunProcess owns that handle and closes it.
 */
#include "tests/support/ProcessRunner.h"

#include <vector>

namespace testsupport {

HANDLE StartProcess(const std::wstring& commandLine) {
  // CreateProcessW may write into its command-line buffer, so it gets a writable copy that ends in
  // a null.
  std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
  cmd.push_back(0);
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return nullptr;
  }
  // Only the process handle is returned, so the thread handle is closed here to avoid leaking it.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs) {
  ProcessResult result;
  const DWORD start = GetTickCount();
  HANDLE process = StartProcess(commandLine);
  // If the process cannot be created, the result keeps started false and every count at zero.
  if (!process) return result;
  result.started = true;
  // On time-out the process is terminated with code 1 and given up to 5000 ms to end, so exitCode
  // is then 1, or STILL_ACTIVE if it has not ended yet.
  if (WaitForSingleObject(process, timeoutMs) == WAIT_TIMEOUT) {
    result.timedOut = true;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
  }
  GetExitCodeProcess(process, &result.exitCode);
  result.elapsedMs = GetTickCount() - start;
  CloseHandle(process);
  return result;
}

std::wstring ExecutableDirectory() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  // With no separator, find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
  return s.substr(0, s.find_last_of(L"\\/") + 1);
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace testsupport
