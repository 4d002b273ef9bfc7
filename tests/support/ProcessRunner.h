#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

struct ProcessResult {
  bool started = false;
  DWORD exitCode = 0;
  DWORD elapsedMs = 0;
  bool timedOut = false;
};

// Runs a command line hidden and waits for it (at most timeoutMs; then it is terminated).
ProcessResult RunProcess(const std::wstring& commandLine, DWORD timeoutMs = 30000);

// Starts a command line and returns its process handle (the caller closes it), or null.
HANDLE StartProcess(const std::wstring& commandLine);

// Folder of the running test executable, with a trailing backslash.
std::wstring ExecutableDirectory();

bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);

}  // namespace testsupport
