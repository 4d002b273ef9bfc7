// The whole uninstall on a staged client installation: a real window that the worker reports to,
// real client processes, a real core listener, the prefix's registry and files.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ClientFolders.h"
#include "app/CopyHandoff.h"
#include "app/InteractiveUser.h"
#include "app/RegistrySteps.h"
#include "app/UninstallLog.h"
#include "app/UninstallProgress.h"
#include "app/UninstallReport.h"
#include "app/UninstallWorker.h"
#include "app/WndThread.h"
#include "tests/app/CoreListener.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

InteractiveUser ChooseStandIn() { return StandInUser(); }
InteractiveUser ChooseNobody() { return InteractiveUser::Nobody(L"no shell of a user runs in session 0"); }

// Stands in for the main window: a hidden window on the test's thread that owns the progress
// flags and records the worker's reports, with the flags as they were when each arrived.
class TestProgressWindow : public IUninstallWindowUI {
 public:
  TestProgressWindow() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &TestProgressWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTestProgressWindow";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, wc.lpszClassName, L"progress", WS_POPUP, 0, 0, 40, 10, nullptr,
                              nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~TestProgressWindow() {
    if (window_) DestroyWindow(window_);
  }

  HWND ProgressWindow() const override { return window_; }
  UninstallProgress& Progress() override { return progress_; }

  struct Report {
    BYTE locationStepDone, shortcutStepDone, finished;
  };

  // Runs the window's messages until the worker's report after its last step has arrived (the
  // reports come in the order posted, so every earlier one is in), or false after boundMs.
  bool PumpUntilLastReport(DWORD boundMs) {
    const DWORD start = GetTickCount();
    while (reports.empty() || !reports.back().finished) {
      if (GetTickCount() - start > boundMs) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    return true;
  }

  std::vector<Report> reports;
  int ticks = 0;  // progress timer ticks: the worker must leave the timer alone

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_UNINSTALL_STEP_DONE) {
      const UninstallProgress& p = self->progress_;
      self->reports.push_back(Report{p.locationStepDone, p.shortcutStepDone, p.finished});
      return 0;
    }
    if (self && message == WM_TIMER && wParam == kProgressTimerId) {
      ++self->ticks;
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  UninstallProgress progress_;
};

class UninstallWorkerTest : public ::testing::Test {
 protected:
  // The real worker on its own thread, reporting to `window`, until its last report; it must then
  // end by itself (StopAll terminates nothing).
  static void RunWorkerToItsLastReport(TestProgressWindow& window, DWORD boundMs) {
    g_mainWnd = &window;
    CWndThread threads;
    ASSERT_NE(threads.Start(&UninstallWorker, 0), 0u);
    ASSERT_TRUE(window.PumpUntilLastReport(boundMs));
    EXPECT_EQ(threads.StopAll(), 0u);
    g_mainWnd = nullptr;
  }

  void SetUp() override {
    installDir_ = FolderPath(CSIDL_PROGRAM_FILES) + L"\\Quorvex VPN";
    dataDir_ = FolderPath(CSIDL_APPDATA) + L"\\Quorvex";
    shortcut_ = FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Quorvex VPN.lnk";
    startMenuDir_ = FolderPath(CSIDL_STARTMENU) + L"\\Quorvex";
    Clean();
    ClearPendingDeletions();
    ASSERT_TRUE(MakeFolder(elsewhere_));
    ASSERT_FALSE(FixtureExe(L"idle_process.exe").empty()) << "QV_FIXTURE_DIR not set";
  }
  void TearDown() override {
    g_mainWnd = nullptr;
    SetInteractiveUserChooser(nullptr);
    processes_.clear();
    Clean();
    RemoveStandInUser();
    ClearPendingDeletions();
  }

  void Clean() {
    DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteKey(HKEY_CURRENT_USER, kClientKey);
    DeleteKey(HKEY_CLASSES_ROOT, kClientKey);
    for (const std::wstring& path : {installDir_, dataDir_, shortcut_, startMenuDir_, elsewhere_}) {
      RemoveTree(path);
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"ProxyEnable");
      RegDeleteValueW(key, L"ProxyServer");
      RegDeleteValueW(key, L"ProxyOverride");
      RegCloseKey(key);
    }
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      if (RegOpenKeyExW(root, kRunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Quorvex");
        RegDeleteValueW(key, L"Other App");
        RegCloseKey(key);
      }
    }
  }

  // Everything the installer and the running client leave behind.
  void StageInstallation(bool withUninstallString) {
    ASSERT_TRUE(MakeFolder(installDir_ + L"\\resources"));
    // The installed uninstaller: the program running the worker is a copy of it.
    ASSERT_TRUE(CopyRunningExe(installDir_ + L"\\uninstall.exe"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\resources\\geoip.dat"));
    ASSERT_TRUE(MakeFolder(dataDir_));
    ASSERT_TRUE(WriteFile(dataDir_ + L"\\config.yaml"));
    ASSERT_TRUE(MakeShellLink(shortcut_, installDir_ + L"\\Quorvex.exe"));
    ASSERT_TRUE(MakeFolder(startMenuDir_));
    ASSERT_TRUE(WriteFile(startMenuDir_ + L"\\Quorvex.lnk"));
    ASSERT_TRUE(WriteFile(startMenuDir_ + L"\\Remove Quorvex.lnk"));
    if (withUninstallString) {
      ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString",
                            L"\"" + installDir_ + L"\\uninstall.exe\""));
    }
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayShortcut", shortcut_));
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", L"Quorvex VPN"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, (std::wstring(kClientKey) + L"\\Profiles").c_str(), L"Current", L"default"));
    ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, kClientKey, L"Handler", L"quorvex"));
    ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", 1));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer", L"127.0.0.1:7890"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kInternetSettings, L"ProxyOverride", L"<local>"));
    ASSERT_TRUE(
        SetString(HKEY_CURRENT_USER, kRunKey, L"Quorvex", L"\"" + installDir_ + L"\\Quorvex.exe\" --autostart"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kRunKey, L"Other App", L"\"" + elsewhere_ + L"\\other.exe\""));
    // The client runs from its installation folder, so its files are in use.
    for (const wchar_t* name : {L"Quorvex.exe", L"QuorvexCore.exe", L"transport.exe"}) {
      processes_.push_back(std::make_unique<ClientProcess>(installDir_ + L"\\" + name));
      ASSERT_TRUE(processes_.back()->Running());
    }
  }

  bool AllClientProcessesRunning() const {
    for (const auto& p : processes_) {
      if (!p->Running()) return false;
    }
    return true;
  }
  bool AnyClientProcessRunning() const {
    for (const auto& p : processes_) {
      if (p->Running()) return true;
    }
    return false;
  }
  static DWORD ProxyEnable() {
    DWORD value = 0xFFFF;
    ReadDword(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable", value);
    return value;
  }

  std::wstring installDir_, dataDir_, shortcut_, startMenuDir_;
  const std::wstring elsewhere_ = L"C:\\qv-worker-tests";
  std::vector<std::unique_ptr<ClientProcess>> processes_;
};

TEST_F(UninstallWorkerTest, RemovesAFullInstallationInTheFixedOrder) {
  StageInstallation(true);
  ClientProcess unrelated(elsewhere_ + L"\\idle.exe");
  ClientProcess sameName(elsewhere_ + L"\\transport.exe");  // another program's "transport.exe"
  // What the core sees when the request arrives: nothing else has happened yet.
  std::atomic<bool> processesAliveAtRequest{false}, proxyOnAtRequest{false}, filesThereAtRequest{false};
  CoreListener core(CoreListener::Reply::Answer, [&] {
    processesAliveAtRequest = AllClientProcessesRunning();
    proxyOnAtRequest = ProxyEnable() == 1;
    filesThereAtRequest = Exists(installDir_ + L"\\uninstall.exe") && Exists(shortcut_);
  });
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";

  TestProgressWindow window;
  ASSERT_NE(window.ProgressWindow(), nullptr);
  // A timer that never ticks by itself: a tick would mean the worker restarted it.
  SetTimer(window.ProgressWindow(), kProgressTimerId, 3600 * 1000, nullptr);
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));

  ASSERT_TRUE(core.WaitForConnectionEnd(5000));
  EXPECT_EQ(core.Received().size(), 126u);
  EXPECT_TRUE(processesAliveAtRequest) << "a process was terminated before the tunnel request";
  EXPECT_TRUE(proxyOnAtRequest) << "the proxy was reset before the tunnel request";
  EXPECT_TRUE(filesThereAtRequest) << "files were deleted before the tunnel request";

  EXPECT_FALSE(AnyClientProcessRunning());
  EXPECT_TRUE(unrelated.Running());
  EXPECT_TRUE(sameName.Running());
  EXPECT_EQ(ProxyEnable(), 0u);
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer"));
  // The folder and shortcut were found through the registration, so the keys went afterwards.
  EXPECT_FALSE(Exists(installDir_)) << "the client's files were still in use, or the key was gone";
  EXPECT_FALSE(Exists(dataDir_));
  EXPECT_FALSE(Exists(shortcut_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
  EXPECT_FALSE(Exists(startMenuDir_));
  EXPECT_FALSE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Quorvex"));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Other App"));
  EXPECT_TRUE(PendingDeletions().empty());

  UninstallProgress& flags = window.Progress();
  EXPECT_EQ(flags.locationStepDone, 1);
  EXPECT_EQ(flags.shortcutStepDone, 1);
  EXPECT_EQ(flags.registryStepResult, 1);
  EXPECT_EQ(flags.finished, 1);
  // One report after each gate's step and one at the end, each after its flag was written.
  ASSERT_EQ(window.reports.size(), 3u);
  EXPECT_EQ(window.reports[0].locationStepDone, 1);
  EXPECT_EQ(window.reports[0].finished, 0);
  EXPECT_EQ(window.reports[1].shortcutStepDone, 1);
  EXPECT_EQ(window.reports[1].finished, 0);
  EXPECT_EQ(window.reports[2].finished, 1);
  EXPECT_EQ(window.ticks, 0) << "the worker restarted the window's timer from its own thread";
  EXPECT_TRUE(KillTimer(window.ProgressWindow(), kProgressTimerId)) << "the worker killed the window's timer";
}

// Without the registration nothing proves the installation folder to be the client's: only the
// data folder's processes end, and the folder, its shortcut and its autostart value stay.
TEST_F(UninstallWorkerTest, WithoutUninstallStringTheLaterStepsStillRun) {
  StageInstallation(false);
  ClientProcess dataHelper(dataDir_ + L"\\transport.exe");
  ASSERT_TRUE(dataHelper.Running());
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));

  UninstallProgress& flags = window.Progress();
  EXPECT_EQ(flags.locationStepDone, 0);
  EXPECT_EQ(flags.shortcutStepDone, 1);
  EXPECT_EQ(flags.registryStepResult, 1);
  EXPECT_EQ(flags.finished, 1);
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(dataDir_ + L"\\config.yaml"));
  EXPECT_TRUE(Exists(shortcut_));
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Quorvex"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(Exists(startMenuDir_));
  EXPECT_TRUE(AllClientProcessesRunning());
  EXPECT_TRUE(dataHelper.WaitForEnd(0));
  // Reported whether or not the step succeeded: the bar halted at the gate hears of it.
  ASSERT_EQ(window.reports.size(), 3u);
  EXPECT_EQ(window.reports[0].locationStepDone, 0);
  EXPECT_EQ(window.reports[2].finished, 1);
}

// The registration names this uninstaller, but its folder is one the guard keeps: the folder
// stays, so the registration stays for a retry; everything else of the registry step runs.
TEST_F(UninstallWorkerTest, RegistrationStaysWhenTheFolderStayed) {
  StageInstallation(true);
  const std::wstring programFiles = FolderPath(CSIDL_PROGRAM_FILES);
  const std::wstring misplaced = programFiles + L"\\uninstall.exe";
  ASSERT_TRUE(CopyRunningExe(misplaced));
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", misplaced));
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 30000));

  UninstallProgress& flags = window.Progress();
  EXPECT_EQ(flags.locationStepDone, 1) << "the gates keep their meaning: a location was found";
  EXPECT_EQ(flags.registryStepResult, 0);
  EXPECT_EQ(flags.finished, 1);
  EXPECT_TRUE(Exists(misplaced));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
  EXPECT_FALSE(Exists(dataDir_));
  DeleteFileW(misplaced.c_str());
}

// A file of the installation held open by a program that is not the client's, in folders that
// Wine shows as the user's own (as a standard user's program could change them): it is neither
// deleted nor scheduled for the restart (the session manager would delete by name, wherever a
// link put in meanwhile leads), the folder counts as stayed, and the registration stays for a
// retry.
TEST_F(UninstallWorkerTest, FileStillInUseStaysUnscheduledAndTheRegistrationStays) {
  StageInstallation(true);
  const std::wstring held = installDir_ + L"\\resources\\geoip.dat";
  ClientProcess viewer(elsewhere_ + L"\\viewer.exe", 120, held);
  ASSERT_TRUE(viewer.WaitUntilHolding(held, 10000));
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 30000));

  EXPECT_TRUE(viewer.Running());
  EXPECT_FALSE(AnyClientProcessRunning());
  EXPECT_FALSE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(held));
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << std::string(path.begin(), path.end());
  EXPECT_EQ(window.Progress().locationStepDone, 1);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(window.Progress().registryStepResult, 0);
  EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Quorvex")) << "the program stays with its folder";
}

// Once the window is gone the worker skips every step it would report, but not the others.
TEST_F(UninstallWorkerTest, WithoutMainWindowOnlyTheUnreportedStepsRun) {
  StageInstallation(true);
  CoreListener core(CoreListener::Reply::Answer);
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  g_mainWnd = nullptr;
  UninstallWorker(0);

  ASSERT_TRUE(core.WaitForConnectionEnd(5000));
  EXPECT_EQ(core.Received().size(), 126u);
  EXPECT_FALSE(AnyClientProcessRunning());
  EXPECT_EQ(ProxyEnable(), 0u);
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(dataDir_));
  EXPECT_TRUE(Exists(shortcut_));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(Exists(startMenuDir_));
}

// The window closes while the worker still waits for the core: StopAll waits, the worker ends
// within the wait, finishes its steps and removes its own entry. The core answers only once
// StopAll has taken the entries, so the order does not depend on the machine's speed.
TEST_F(UninstallWorkerTest, WorkerEndingDuringStopAllFinishesItsSteps) {
  StageInstallation(true);
  CWndThread threads;
  HANDLE requestIn = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> stopBegunAtAnswer{false};
  CoreListener core(CoreListener::Reply::Answer, [&] {
    SetEvent(requestIn);
    const DWORD start = GetTickCount();
    while (threads.Count() != 0 && GetTickCount() - start < 30000) Sleep(5);
    stopBegunAtAnswer = threads.Count() == 0;
  });
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  TestProgressWindow window;
  g_mainWnd = &window;
  ASSERT_NE(threads.Start(&UninstallWorker, 0), 0u);
  ASSERT_EQ(WaitForSingleObject(requestIn, 30000), WAIT_OBJECT_0) << "the core got no request";
  EXPECT_EQ(threads.StopAll(), 0u) << "the worker was terminated instead of ending";
  g_mainWnd = nullptr;
  CloseHandle(requestIn);

  ASSERT_TRUE(core.WaitForConnectionEnd(5000));
  EXPECT_TRUE(stopBegunAtAnswer) << "StopAll had not begun while the worker waited";
  EXPECT_EQ(threads.Count(), 0u);
  EXPECT_EQ(window.Progress().finished, 1);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// "UninstallString" written unquoted with arguments still names this uninstaller: the folder
// goes, and with it the registration.
TEST_F(UninstallWorkerTest, UnquotedUninstallStringWithArgumentsRemovesTheInstallation) {
  StageInstallation(true);
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", installDir_ + L"\\uninstall.exe /S"));
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));

  EXPECT_EQ(window.Progress().locationStepDone, 1);
  EXPECT_EQ(window.Progress().registryStepResult, 1);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(dataDir_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// A value that is there but proves no folder may name the client's all the same (in a way not
// read here): the folder stays, so the registration stays too and the user can retry.
TEST_F(UninstallWorkerTest, RegistrationStaysWhenItsValueProvesNoFolder) {
  StageInstallation(true);
  ASSERT_TRUE(WriteFile(elsewhere_ + L"\\uninstall.exe", "another program"));
  const std::wstring values[] = {
      L"\"" + elsewhere_ + L"\\uninstall.exe\" /S",  // some other file
      L"\"" + installDir_ + L"\\uninstall.exe",      // a quote left open
      std::wstring(6000, L'u'),                      // too long to read
  };
  for (const std::wstring& value : values) {
    SCOPED_TRACE(std::string(value.begin(), value.begin() + (value.size() < 80 ? value.size() : 80)));
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", value));
    TestProgressWindow window;
    ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));
    EXPECT_EQ(window.Progress().locationStepDone, 0);
    EXPECT_EQ(window.Progress().registryStepResult, 0);
    EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey)) << "the rest of the registry step runs";
  }
}

// ---- Whose profile is cleaned

// The per-user things of a second user, who is not the account running the uninstall: their hive
// (client key, proxy, autostart values) and their profile (data folder, Start-menu entries).
class PerUserSteps : public UninstallWorkerTest {
 protected:
  void SetUp() override {
    UninstallWorkerTest::SetUp();
    RemoveStandInUser();
    const std::wstring profile = kStandInProfile;
    standInData_ = profile + L"\\AppData\\Roaming\\Quorvex";
    standInStartMenu_ = profile + L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Quorvex";
    standInHive_ = StandInUser();
    ASSERT_TRUE(standInHive_.Present());
  }
  void TearDown() override {
    standInHive_ = InteractiveUser();
    UninstallWorkerTest::TearDown();
  }

  void StageStandInProfile() {
    const HKEY hive = standInHive_.Hive();
    ASSERT_TRUE(MakeFolder(standInData_));
    ASSERT_TRUE(WriteFile(standInData_ + L"\\config.yaml"));
    ASSERT_TRUE(MakeFolder(standInStartMenu_));
    ASSERT_TRUE(WriteFile(standInStartMenu_ + L"\\Quorvex.lnk"));
    ASSERT_TRUE(WriteFile(standInStartMenu_ + L"\\Remove Quorvex.lnk"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, StandInKey(kClientKey).c_str(), L"Current", L"default"));
    ASSERT_TRUE(SetDword(HKEY_CURRENT_USER, StandInKey(kInternetSettings).c_str(), L"ProxyEnable", 1));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, StandInKey(kInternetSettings).c_str(), L"ProxyServer", L"127.0.0.1:7890"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, StandInKey(kRunKey).c_str(), L"Quorvex",
                          L"\"" + installDir_ + L"\\Quorvex.exe\" --autostart"));
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, StandInKey(kRunKey).c_str(), L"Other App",
                          L"\"" + elsewhere_ + L"\\other.exe\""));
    ASSERT_TRUE(KeyExists(hive, kClientKey));
  }
  static std::wstring StandInKey(const wchar_t* subkey) { return std::wstring(kStandInHive) + L"\\" + subkey; }

  // What the installer and the client left in the running account's own profile.
  void ExpectRunningAccountsProfileAsStaged() {
    EXPECT_TRUE(Exists(dataDir_ + L"\\config.yaml"));
    EXPECT_TRUE(Exists(startMenuDir_ + L"\\Quorvex.lnk"));
    EXPECT_TRUE(Exists(startMenuDir_ + L"\\Remove Quorvex.lnk"));
    EXPECT_EQ(ProxyEnable(), 1u);
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kInternetSettings, L"ProxyServer"));
    EXPECT_TRUE(ValueExists(HKEY_CURRENT_USER, kRunKey, L"Quorvex"));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  }
  // The machine's part of the uninstall, whoever's profile is cleaned.
  void ExpectMachineWideStepsDone(TestProgressWindow& window) {
    EXPECT_FALSE(AnyClientProcessRunning());
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_FALSE(Exists(shortcut_));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
    EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, kRunKey, L"Quorvex"));
    EXPECT_EQ(window.Progress().locationStepDone, 1);
    EXPECT_EQ(window.Progress().registryStepResult, 1);
    EXPECT_EQ(window.Progress().finished, 1);
  }

  InteractiveUser standInHive_;  // keeps the stand-in's key open for the checks
  std::wstring standInData_, standInStartMenu_;
};

// Over-the-shoulder elevation: the uninstall runs as one account while another user's session is
// the one the client ran in. Their profile is cleaned; the running account's stays as it was.
TEST_F(PerUserSteps, ActForTheChosenUserAndLeaveTheRunningAccountAlone) {
  StageInstallation(true);
  StageStandInProfile();
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kRunKey, L"Quorvex", L"\"" + installDir_ + L"\\Quorvex.exe\""));
  SetInteractiveUserChooser(&ChooseStandIn);
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));

  ExpectMachineWideStepsDone(window);
  const HKEY hive = standInHive_.Hive();
  EXPECT_FALSE(Exists(standInData_));
  EXPECT_FALSE(Exists(standInStartMenu_));
  DWORD enabled = 0xFFFF;
  EXPECT_TRUE(ReadDword(hive, kInternetSettings, L"ProxyEnable", enabled));
  EXPECT_EQ(enabled, 0u);
  EXPECT_FALSE(ValueExists(hive, kInternetSettings, L"ProxyServer"));
  EXPECT_FALSE(ValueExists(hive, kRunKey, L"Quorvex"));
  EXPECT_TRUE(ValueExists(hive, kRunKey, L"Other App"));
  EXPECT_FALSE(KeyExists(hive, kClientKey));
  ExpectRunningAccountsProfileAsStaged();
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << std::string(path.begin(), path.end());
}

// Run by a fleet tool with no user logged on: the machine's part runs, the per-user steps are
// skipped, and nothing of the running account's profile is touched.
TEST_F(PerUserSteps, WithNobodyAreSkippedAndTouchNothingOfTheRunningAccount) {
  StageInstallation(true);
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kRunKey, L"Quorvex", L"\"" + installDir_ + L"\\Quorvex.exe\""));
  SetInteractiveUserChooser(&ChooseNobody);
  TestProgressWindow window;
  ASSERT_NO_FATAL_FAILURE(RunWorkerToItsLastReport(window, 60000));

  ExpectMachineWideStepsDone(window);
  ExpectRunningAccountsProfileAsStaged();
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << std::string(path.begin(), path.end());
}

}  // namespace

// A silent run has no window: every step runs, in the same order, each reported to the log, and
// the exit code follows from what the steps left.
TEST_F(UninstallWorkerTest, SilentRunTakesEveryStepAndTheCodeFollowsWhatStayed) {
  const struct {
    const char* what;
    bool holdAFile;
    DWORD expected;
  } cases[] = {
      {"everything can go", false, kExitSuccess},
      // In folders Wine shows as the user's own nothing may be scheduled: it stays.
      {"a file held by another program", true, kExitFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Clean();
    ASSERT_TRUE(MakeFolder(elsewhere_));
    ASSERT_NO_FATAL_FAILURE(StageInstallation(true));
    const std::wstring held = installDir_ + L"\\resources\\geoip.dat";
    std::unique_ptr<ClientProcess> viewer;
    if (c.holdAFile) {
      viewer = std::make_unique<ClientProcess>(elsewhere_ + L"\\viewer.exe", 120, held);
      ASSERT_TRUE(viewer->WaitUntilHolding(held, 60000));
    }
    CoreListener core(CoreListener::Reply::Answer);
    ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
    const std::wstring logPath = elsewhere_ + L"\\silent.log";
    std::string text;
    DWORD code = 0;
    {
      CUninstallLog log;
      DWORD error = 0;
      ASSERT_TRUE(log.Open(logPath, error)) << error;
      UninstallJob job;
      job.report = &log;
      g_mainWnd = nullptr;
      RunUninstallStepsWithoutWindow(job);
      EXPECT_TRUE(job.ran);
      code = DecideExitCode(log.Tally());
    }
    EXPECT_EQ(c.expected, code);
    EXPECT_TRUE(core.WaitForConnectionEnd(5000)) << "the core got no request";
    EXPECT_FALSE(AnyClientProcessRunning());
    EXPECT_EQ(ProxyEnable(), 0u);
    EXPECT_FALSE(Exists(shortcut_));
    EXPECT_FALSE(Exists(startMenuDir_));
    EXPECT_FALSE(Exists(dataDir_));
    EXPECT_EQ(c.holdAFile, Exists(installDir_));
    EXPECT_EQ(c.holdAFile, KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "the registration stays with the folder";
    std::ifstream in(logPath.c_str(), std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    text = read.str();
    size_t at = 0;
    for (const char* step : {"core tunnel off", "client processes ended", "system proxy",
                             "installation and data folders", "autostart values", "recorded shortcut",
                             "registry keys", "start-menu entries"}) {
      const size_t found = text.find(std::string("Step: ") + step + ":", at);
      EXPECT_NE(std::string::npos, found) << "step missing or out of order: " << step << "\n" << text;
      if (found != std::string::npos) at = found;
    }
    if (c.holdAFile) {
      const std::string stayed = "Stayed: " + std::string(held.begin(), held.end()) + " (error ";
      EXPECT_NE(std::string::npos, text.find(stayed)) << text;
      EXPECT_NE(std::string::npos, text.find("Stayed: the uninstall registration")) << text;
    }
    viewer.reset();
  }
}

// The process that started the copy runs from the installation folder and waits for it: its image
// is not a leftover (no 1603, no scheduling, the registration goes) but goes once that process
// has ended, with the folder. Without it being named, the same image is an item that stayed.
TEST_F(UninstallWorkerTest, TheWaitingFirstProcesssImageGoesOnceItHasEnded) {
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named as the first process" : "not named");
    Clean();
    ASSERT_TRUE(MakeFolder(elsewhere_));
    ASSERT_NO_FATAL_FAILURE(StageInstallation(true));
    const std::wstring first = installDir_ + L"\\first.exe";
    auto firstProcess = std::make_unique<ClientProcess>(first);
    ASSERT_TRUE(firstProcess->Running());
    CoreListener core(CoreListener::Reply::Answer);
    CUninstallTallyReport report;
    UninstallJob job;
    job.report = &report;
    if (named) job.goesLater = first;
    g_mainWnd = nullptr;
    RunUninstallStepsWithoutWindow(job);

    EXPECT_TRUE(firstProcess->Running()) << "the first process is not the client's to end";
    EXPECT_TRUE(PendingDeletions().empty());
    if (!named) {
      EXPECT_EQ(kExitFailed, DecideExitCode(report.Tally()));
      EXPECT_TRUE(job.later.empty());
      continue;
    }
    EXPECT_EQ(kExitSuccess, DecideExitCode(report.Tally()));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_EQ((std::vector<std::wstring>{first, installDir_}), job.later);
    EXPECT_TRUE(Exists(first));

    firstProcess.reset();  // ends it
    RemoveFirstProcessFiles(job.later, &report);
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_EQ(kExitSuccess, DecideExitCode(report.Tally()));
    EXPECT_TRUE(PendingDeletions().empty());
  }
}
