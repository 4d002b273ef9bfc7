#include "app/UninstallWorker.h"

#include <shlobj.h>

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
#include "app/UninstallReport.h"

IUninstallWindowUI* g_mainWnd = nullptr;
UninstallJob* g_uninstallJob = nullptr;

namespace {

constexpr const wchar_t* kClientProcesses[] = {L"Quorvex.exe", L"QuorvexCore.exe", L"transport.exe"};

// Tells the job's report, when there is one.
class StepTeller {
 public:
  explicit StepTeller(UninstallJob* job) : report_(job ? job->report : nullptr) {}
  IUninstallReport* Report() const { return report_; }
  void Ended(const wchar_t* step, bool succeeded, const std::wstring& detail = std::wstring()) const {
    if (report_) report_->StepEnded(step, succeeded, detail);
  }

 private:
  IUninstallReport* report_;
};

// The client's uninstall registration is there, in either registry view.
bool RegistrationExists() {
  for (REGSAM view : {static_cast<REGSAM>(0), static_cast<REGSAM>(KEY_WOW64_64KEY)}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | view, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      return true;
    }
  }
  return false;
}

// With `needWindow`, the steps the window is told of run only while it is there.
void RunUninstallSteps(UninstallJob* job, bool needWindow) {
  IUninstallWindowUI* const mainWnd = g_mainWnd;
  const HWND window = mainWnd ? mainWnd->ProgressWindow() : nullptr;
  const StepTeller tell(job);
  if (job) job->ran = true;
  auto windowThere = [needWindow] { return !needWindow || g_mainWnd != nullptr; };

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
  tell.Ended(L"core tunnel off", true);
  // One wait budget for all terminated processes together.
  const DWORD killStart = GetTickCount();
  bool listed = true;
  for (const wchar_t* name : kClientProcesses) {
    const DWORD spent = GetTickCount() - killStart;
    listed = KillProcessByName(name, processFolders, spent < kProcessEndWaitMs ? kProcessEndWaitMs - spent : 0) && listed;
  }
  tell.Ended(L"client processes ended", listed);
  ResetSystemProxy(user);
  tell.Ended(L"system proxy", true);

  InstallFolderOutcome folderOutcome = InstallFolderOutcome::NotNamed;
  if (windowThere()) {
    std::vector<std::wstring> later;
    folderOutcome = RemoveInstallLocation(client, job ? job->goesLater : std::wstring(), tell.Report(), &later);
    if (job) job->later = later;
    // A registration that proves no folder: whatever folder the client has stays.
    if (folderOutcome == InstallFolderOutcome::NotNamed && tell.Report() && RegistrationExists()) {
      tell.Report()->ItemStayed(L"the installation folder (the registration names no copy of this uninstaller)",
                                ERROR_FILE_NOT_FOUND);
    }
    if (g_mainWnd) g_mainWnd->Progress().locationStepDone = folderOutcome != InstallFolderOutcome::NotNamed ? 1 : 0;
    tell.Ended(L"installation and data folders", folderOutcome == InstallFolderOutcome::Cleared,
               folderOutcome == InstallFolderOutcome::NotNamed ? L"the registration names no copy of this uninstaller"
               : folderOutcome == InstallFolderOutcome::Stayed ? L"something stays"
                                                               : L"");
    // Autostart values would name a program that is gone.
    if (folderOutcome == InstallFolderOutcome::Cleared) RemoveRunEntries(client, user);
    tell.Ended(L"autostart values", folderOutcome == InstallFolderOutcome::Cleared,
               folderOutcome == InstallFolderOutcome::Cleared ? L"" : L"kept with the folder");
  }
  ReportStepDone(window);
  if (windowThere()) {
    const BYTE done = RemoveDisplayShortcut(client) ? 1 : 0;
    if (g_mainWnd) g_mainWnd->Progress().shortcutStepDone = done;
    tell.Ended(L"recorded shortcut", done == 1);
  }
  ReportStepDone(window);
  // The registration stays, so that the user can retry, unless it names nothing or the client's
  // folder is gone: a value that proves no folder may name one that is still there.
  const bool keepUninstallKey =
      client.uninstallStringPresent && folderOutcome != InstallFolderOutcome::Cleared;
  if (windowThere()) {
    const bool removed = RemoveRegistryKeys(user, keepUninstallKey, client.uninstallKeyView);
    if (g_mainWnd) g_mainWnd->Progress().registryStepResult = removed ? 1 : 0;
    if (keepUninstallKey && tell.Report()) tell.Report()->RegistrationKept();
    tell.Ended(L"registry keys", !keepUninstallKey);
    // "Apps & features" and Explorer read the list again now that the registration is gone.
    if (removed) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  }
  RemoveStartMenuEntries(user);
  tell.Ended(L"start-menu entries", true);
  if (g_mainWnd) g_mainWnd->Progress().finished = 1;
  ReportStepDone(window);
}

}  // namespace

void ReportStepDone(HWND window) {
  if (window) PostMessageW(window, WM_UNINSTALL_STEP_DONE, 0, 0);
}

void UninstallWorker(DWORD /*argument*/) { RunUninstallSteps(g_uninstallJob, true); }

void RunUninstallStepsWithoutWindow(UninstallJob& job) { RunUninstallSteps(&job, false); }
