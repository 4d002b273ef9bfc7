#include "app/UninstallWorker.h"

#include "app/ProcessControl.h"
#include "app/RegistrySteps.h"
#include "app/StartMenuEntries.h"
#include "app/UninstallProgress.h"

IUninstallWindowUI* g_mainWnd = nullptr;

namespace {

constexpr const wchar_t* kClientProcesses[] = {L"Quorvex.exe", L"QuorvexCore.exe", L"transport.exe"};

}  // namespace

void ReportStepDone(HWND window) {
  if (window) PostMessageW(window, WM_UNINSTALL_STEP_DONE, 0, 0);
}

void UninstallWorker(DWORD /*argument*/) {
  IUninstallWindowUI* const mainWnd = g_mainWnd;
  const HWND window = mainWnd ? mainWnd->ProgressWindow() : nullptr;

  DisableCoreTunnel();
  // One wait budget for all terminated processes together.
  const DWORD killStart = GetTickCount();
  for (const wchar_t* name : kClientProcesses) {
    const DWORD spent = GetTickCount() - killStart;
    KillProcessByName(name, spent < kProcessEndWaitMs ? kProcessEndWaitMs - spent : 0);
  }
  ResetSystemProxy();

  if (g_mainWnd) g_mainWnd->Progress().locationStepDone = RemoveInstallLocation() ? 1 : 0;
  ReportStepDone(window);
  if (g_mainWnd) g_mainWnd->Progress().shortcutStepDone = RemoveDisplayShortcut() ? 1 : 0;
  ReportStepDone(window);
  if (g_mainWnd) g_mainWnd->Progress().registryStepResult = RemoveRegistryKeys() ? 1 : 0;
  RemoveStartMenuEntries();
  if (g_mainWnd) g_mainWnd->Progress().finished = 1;
  ReportStepDone(window);
}
