#include "app/UninstallWorker.h"

#include <string>
#include <vector>

#include "app/ClientFolders.h"
#include "app/InteractiveUser.h"
#include "app/ProcessControl.h"
#include "app/RegistrySteps.h"
#include "app/RunEntries.h"
#include "app/StartMenuEntries.h"
#include "app/SystemProxy.h"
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

  // The per-user steps act for the session's user, who may not be the account running this (an
  // administrator's under over-the-shoulder elevation, SYSTEM under a fleet tool); for nobody
  // they are skipped.
  const InteractiveUser user = ChooseInteractiveUser();
  // Read before anything changes: the registration and the folders are what prove a process,
  // a folder, a link or an autostart value to be the client's.
  ClientFolders client = LocateClientFolders(user);
  std::vector<std::wstring> processFolders;
  for (const std::wstring* folder : {&client.install, &client.data}) {
    if (!folder->empty()) processFolders.push_back(*folder);
  }

  DisableCoreTunnel();
  // One wait budget for all terminated processes together.
  const DWORD killStart = GetTickCount();
  for (const wchar_t* name : kClientProcesses) {
    const DWORD spent = GetTickCount() - killStart;
    KillProcessByName(name, processFolders, spent < kProcessEndWaitMs ? kProcessEndWaitMs - spent : 0);
  }
  ResetSystemProxy(user);

  InstallFolderOutcome folderOutcome = InstallFolderOutcome::NotNamed;
  if (g_mainWnd) {
    folderOutcome = RemoveInstallLocation(client);
    g_mainWnd->Progress().locationStepDone = folderOutcome != InstallFolderOutcome::NotNamed ? 1 : 0;
    // Autostart values would name a program that is gone.
    if (folderOutcome == InstallFolderOutcome::Cleared) RemoveRunEntries(client, user);
  }
  ReportStepDone(window);
  if (g_mainWnd) g_mainWnd->Progress().shortcutStepDone = RemoveDisplayShortcut(client) ? 1 : 0;
  ReportStepDone(window);
  // The registration stays, so that the user can retry, unless it names nothing or the client's
  // folder is gone: a value that proves no folder may name one that is still there.
  const bool keepUninstallKey =
      client.uninstallStringPresent && folderOutcome != InstallFolderOutcome::Cleared;
  if (g_mainWnd) {
    g_mainWnd->Progress().registryStepResult =
        RemoveRegistryKeys(user, keepUninstallKey, client.uninstallKeyView) ? 1 : 0;
  }
  RemoveStartMenuEntries(user);
  if (g_mainWnd) g_mainWnd->Progress().finished = 1;
  ReportStepDone(window);
}
