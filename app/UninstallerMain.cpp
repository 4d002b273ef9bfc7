#include "app/UninstallerMain.h"

#include <objbase.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/CopyHandoff.h"
#include "app/MainWnd.h"
#include "app/ProcessEnd.h"
#include "app/RelaunchFromTemp.h"
#include "app/SelfDelete.h"
#include "app/SingleInstance.h"
#include "app/SkinResource.h"
#include "app/UninstallLog.h"
#include "app/UninstallReport.h"
#include "app/UninstallWorker.h"
#include "ui/window/PaintHost.h"

namespace {

constexpr DWORD kMainWindowStyle = 0x16000000;  // WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN
// How long the copy waits for the first process to end after handing it the code.
constexpr DWORD kFirstProcessEndWaitMs = 30000;

const wchar_t kUsage[] =
    L"uninstall.exe [/S] [/LOG[=path]] [/NORESTART] [/?]\n\n"
    L"/S, /quiet\tsilent: no window, no message\n"
    L"/LOG\twrite a UTF-8 log to the temporary folder\n"
    L"/LOG=path\twrite the log to path\n"
    L"/NORESTART\taccepted; Windows is never restarted\n"
    L"/?\tthis list\n\n"
    L"Exit codes:\n"
    L"0\tremoved\n"
    L"3010\tremoved; some items go at the next restart\n"
    L"1602\tcancelled\n"
    L"1603\tsomething stayed (see the log)\n"
    L"1618\tanother uninstaller is running\n"
    L"1639\tinvalid command line";

// What the copy's end needs, wherever it ends from (EndProcessWith reaches it through a plain
// function). Lives in UninstallerMain's frame; the pointer is cleared before the frame goes.
struct CopyRun {
  CUninstallLog log;
  CCopyHandoff handoff;
  UninstallJob job;
  bool isCopy = false;
};
CopyRun* g_run = nullptr;

// The copy's end: the exit code in the log and to the first process; once the steps ran, the
// first process's file and folder once it has ended; then the copy's own deletion, whatever the
// end (a cancel, a second instance, the uninstall done).
void FinishRun(DWORD code) {
  CopyRun* run = g_run;
  g_run = nullptr;
  if (!run) return;
  run->log.WriteExitCode(code);
  run->handoff.Deliver(code);
  if (run->job.ran && !run->job.later.empty() && run->handoff.WaitForFirstProcess(kFirstProcessEndWaitMs)) {
    RemoveFirstProcessFiles(run->job.later, &run->log);
  }
  // A copy started by hand that only deferred to a running instance may be that instance's own
  // file: it stays.
  if (run->isCopy && (run->handoff.Accepted() || code != kExitAnotherRunning)) ScheduleSelfDelete();
}

// The switches as the caller gave them, for the log.
std::wstring CallerCommandLine(const UninstallOptions& options) {
  std::wstring line = L"uninstall.exe";
  for (const std::wstring& argument : options.forwarded) line += L" " + QuoteArgument(argument);
  return line;
}

// The copy works in the system folder: a relative log path is made absolute here.
std::vector<std::wstring> ArgumentsForCopy(const UninstallOptions& options) {
  std::vector<std::wstring> arguments;
  for (const std::wstring& argument : options.forwarded) {
    if (argument.size() > 5 && CompareStringOrdinal(argument.c_str(), 5, L"/LOG=", 5, TRUE) == CSTR_EQUAL) {
      wchar_t full[MAX_PATH * 4] = {};
      const DWORD length = GetFullPathNameW(argument.c_str() + 5, MAX_PATH * 4, full, nullptr);
      if (length > 0 && length < MAX_PATH * 4) {
        arguments.push_back(L"/LOG=" + std::wstring(full));
        continue;
      }
    }
    arguments.push_back(argument);
  }
  return arguments;
}

}  // namespace

const wchar_t* UsageText() { return kUsage; }

int UninstallerMain(HINSTANCE instance) {
  UninstallOptions options;
  std::wstring bad;
  if (!ParseProcessOptions(options, bad)) {
    if (!options.silent) {
      MessageBoxW(nullptr, (L"Unknown switch: " + bad + L"\n\n" + kUsage).c_str(), kMainWindowTitle,
                  MB_OK | MB_ICONERROR);
    }
    return kExitBadCommandLine;
  }
  if (options.help) {
    if (!options.silent) MessageBoxW(nullptr, kUsage, kMainWindowTitle, MB_OK | MB_ICONINFORMATION);
    return kExitSuccess;
  }

  CopyRun run;
  // The hand-off switch comes only from a first process to its copy in a protected copy folder.
  run.isCopy = RunsFromProtectedCopyFolder();
  if (options.handoff && (!run.isCopy || !run.handoff.Accept(options.handoffPipe, options.handoffProcess))) {
    return kExitBadCommandLine;
  }

  if (FAILED(CoInitialize(nullptr))) return kExitFailed;
  SkinUI::CPaintHost::SetModuleInstance(instance);
  if (!LoadSkinArchiveResource()) return kExitFailed;

  wchar_t message[1024] = {};
  if (!run.isCopy) {
    // Returns only when no copy runs: the copy error.
    RelaunchFromTemp(message, sizeof(message) / sizeof(message[0]), ArgumentsForCopy(options));
    if (options.log) {
      DWORD error = 0;
      if (run.log.Open(options.logPath, error)) {
        run.log.WriteHeader(CallerCommandLine(options));
        run.log.WriteLine(message);
        run.log.WriteExitCode(kExitFailed);
      }
    }
    if (!options.silent) MessageBoxW(nullptr, message, kMainWindowTitle, MB_OK);
    CoUninitialize();
    return kExitFailed;
  }

  // From here on every end of the copy goes through FinishRun.
  g_run = &run;
  SetProcessEndHandler(FinishRun);
  if (options.log) {
    DWORD error = 0;
    // Refused (a link, say): the uninstall goes on without a log rather than write through it.
    if (run.log.Open(options.logPath, error)) run.log.WriteHeader(CallerCommandLine(options));
  }
  run.job.report = &run.log;
  run.job.goesLater = run.handoff.FirstImage();

  DWORD code = kExitCancelled;
  if (DeferToRunningInstance(!options.silent)) {
    code = kExitAnotherRunning;
  } else if (options.silent) {
    RunUninstallStepsWithoutWindow(run.job);
    code = DecideExitCode(run.log.Tally());
  } else {
    g_uninstallJob = &run.job;
    CMainWnd window;
    window.SetSelfDeleteOnClose(false);
    // The size comes from the layout once the window exists.
    window.CreateNative(nullptr, kMainWindowTitle, kMainWindowStyle, 0, 0, 0, 0, 0);
    window.CenterOnOwner();
    window.RunModal();
    g_uninstallJob = nullptr;
    code = run.job.ran ? DecideExitCode(run.log.Tally()) : kExitCancelled;
  }
  SetProcessEndHandler(nullptr);
  FinishRun(code);
  CoUninitialize();
  return static_cast<int>(code);
}
