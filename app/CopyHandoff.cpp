/*
 * Starts the temporary copy of the uninstaller and passes its exit code back to the first process.
 * RunCopyAndWait, in the first process, creates a pipe and a handle to itself, passes both by
 * inheritance through the handoff switch, and then blocks until the copy writes four bytes or goes
 * away. CCopyHandoff, in the copy, checks those handle values, writes the code once with Deliver,
 * and can then wait for the first process to end. Once it has ended, RemoveFirstProcessFiles
 * deletes the first process's leftovers, retrying briefly and scheduling what stays.
 */
#include "app/CopyHandoff.h"

#include <winternl.h>

#include "app/CommandLine.h"
#include "app/FolderRemoval.h"
#include "app/HeldFolder.h"
#include "app/ModuleFunction.h"
#include "app/UninstallReport.h"

namespace {

constexpr DWORD kCopyEndWaitMs = 30000;
constexpr int kDeleteRetries = 20;
constexpr DWORD kDeleteRetryMs = 100;
constexpr DWORD kImageUnits = 32768;

std::wstring ImageOf(HANDLE process) {
  // QueryFullProcessImageNameW writes the length into `size`, which then trims the buffer to the
  // name.
  std::wstring buffer(kImageUnits, L'\0');
  DWORD size = kImageUnits;
  if (!QueryFullProcessImageNameW(process, 0, &buffer[0], &size)) return std::wstring();
  buffer.resize(size);
  return buffer;
}

// The id of the process that started this one (ntdll's process information).
DWORD ParentProcessId() {
  using QueryFn = LONG(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  const auto query = NtdllFunction<QueryFn>("NtQueryInformationProcess");
  // Zero means the parent is not known; Accept then rejects, because no real process id is zero.
  if (!query) return 0;
  PROCESS_BASIC_INFORMATION info = {};
  if (query(GetCurrentProcess(), ProcessBasicInformation, &info, sizeof(info), nullptr) != 0) return 0;
  return static_cast<DWORD>(info.InheritedFromUniqueProcessId);
}

}  // namespace

bool RunCopyAndWait(const std::wstring& target, const std::vector<std::wstring>& arguments,
                    const std::wstring& workingFolder, DWORD& code, DWORD& error) {
  code = kExitFailed;
  error = ERROR_SUCCESS;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr, self = nullptr;
  // Both ends start inheritable; only the write end is meant for the copy, so the read end is made
  // non-inheritable next.
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    error = GetLastError();
    return false;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  // Turns the pseudo-handle of this process into a real, inheritable handle with only wait and
  // query rights, which the copy can wait on.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
    error = GetLastError();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }

  std::wstring commandLine = QuoteArgument(target);
  for (const std::wstring& argument : arguments) commandLine += L" " + QuoteArgument(argument);
  wchar_t handoff[64];
  // Handle values are written in hexadecimal, as ParseHex in the copy reads them.
  wsprintfW(handoff, L" %s%IX:%IX", kHandoffSwitch, reinterpret_cast<ULONG_PTR>(writeEnd),
            reinterpret_cast<ULONG_PTR>(self));
  commandLine += handoff;

  // Only these two handles are inherited.
  HANDLE inherited[2] = {writeEnd, self};
  SIZE_T listBytes = 0;
  // The first call only reports the size the list needs; a size of zero skips the list.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
  std::vector<BYTE> listBuffer(listBytes);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  const bool haveList = listBytes > 0 && InitializeProcThreadAttributeList(list, 1, 0, &listBytes) &&
                        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof(inherited), nullptr, nullptr);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof(startup);
  // When the list could not be built, the process is started without it.
  startup.lpAttributeList = haveList ? list : nullptr;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(target.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                      haveList ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr,
                                      workingFolder.empty() ? nullptr : workingFolder.c_str(),
                                      &startup.StartupInfo, &process);
  if (!started) error = GetLastError();
  if (haveList) DeleteProcThreadAttributeList(list);
  // Ours closed, so that the pipe breaks when the copy ends without writing.
  CloseHandle(writeEnd);
  CloseHandle(self);
  if (!started) {
    CloseHandle(readEnd);
    return false;
  }
  CloseHandle(process.hThread);

  DWORD written = 0, read = 0;
  // Blocks until the copy writes its four-byte code, or until every write end is closed and the
  // read fails.
  if (ReadFile(readEnd, &written, sizeof(written), &read, nullptr) && read == sizeof(written)) {
    code = written;
  } else if (WaitForSingleObject(process.hProcess, kCopyEndWaitMs) == WAIT_OBJECT_0) {
    DWORD exitCode = kExitFailed;
    if (GetExitCodeProcess(process.hProcess, &exitCode)) code = exitCode;
  }
  CloseHandle(readEnd);
  CloseHandle(process.hProcess);
  return true;
}

CCopyHandoff::~CCopyHandoff() {
  if (pipe_) CloseHandle(pipe_);
  if (process_) CloseHandle(process_);
}

bool CCopyHandoff::Accept(ULONG_PTR pipeValue, ULONG_PTR processValue) {
  // Accepted only once, so the owned handles are never replaced.
  if (Accepted()) return false;
  const HANDLE pipe = reinterpret_cast<HANDLE>(pipeValue);
  const HANDLE process = reinterpret_cast<HANDLE>(processValue);
  // Checks that the pipe value really refers to a pipe, and that it is not the same handle as the
  // process value.
  if (pipe == process || GetFileType(pipe) != FILE_TYPE_PIPE) return false;
  const DWORD id = GetProcessId(process);
  // The process handle must belong to this process's parent; an invalid handle gives id 0 and is
  // refused.
  if (id == 0 || id != ParentProcessId()) return false;
  pipe_ = pipe;
  process_ = process;
  // Nothing this copy starts (the self-deletion) may keep the first process waiting.
  SetHandleInformation(pipe_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(process_, HANDLE_FLAG_INHERIT, 0);
  firstImage_ = ImageOf(process_);
  return true;
}

void CCopyHandoff::Deliver(DWORD code) {
  // After the first Deliver `pipe_` is null, so later calls write nothing.
  if (!pipe_) return;
  DWORD written = 0;
  WriteFile(pipe_, &code, sizeof(code), &written, nullptr);
  CloseHandle(pipe_);
  pipe_ = nullptr;
}

bool CCopyHandoff::WaitForFirstProcess(DWORD ms) const {
  // False when nothing was accepted, as well as on timeout.
  return process_ && WaitForSingleObject(process_, ms) == WAIT_OBJECT_0;
}

void RemoveFirstProcessFiles(const std::vector<std::wstring>& later, IUninstallReport* report) {
  RemovalLeftovers left;
  for (const std::wstring& path : later) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Attributes are read once per path, so a path that turns from file to folder during the
    // retries is still treated as what it was first.
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // gone already
    bool gone = false;
    // The image may stay in use for a moment after its process ended.
    for (int attempt = 0; attempt < kDeleteRetries && !gone; ++attempt) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        HeldFolder folder = HeldFolder::Open(path);
        // A folder that is already missing counts as gone; otherwise it is deleted only when
        // empty. This is why the folders in `later` come deepest first, after the image.
        gone = folder.GetState() == HeldFolder::State::Missing || DeleteHeldFolderIfEmpty(folder);
      } else {
        gone = DeleteFileWithoutFollowingLinks(path);
      }
      if (!gone) Sleep(kDeleteRetryMs);
    }
    if (!gone) ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? left.folders : left.files).push_back(path);
  }
  // Only what survived every retry is scheduled for the next restart.
  if (!left.Empty()) ScheduleDeletionAtRestart(left, TrustedPrincipals::Administrators(), report);
}
