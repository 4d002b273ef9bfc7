// The whole uninstall on a staged client installation: a real window whose progress timer the
// worker restarts, real client processes, a real core listener, the prefix's registry and files.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/RegistrySteps.h"
#include "app/UninstallProgress.h"
#include "app/UninstallWorker.h"
#include "app/WndThread.h"
#include "tests/app/CoreListener.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Stands in for the main window: a hidden window on the test's thread that owns the progress
// flags. Its tick kills the progress timer, as the bar does at a gate, so every tick it sees
// comes from a restart by the worker.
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

  // Runs the window's messages until `finished` is set (and a little longer), or the time-out.
  bool PumpUntilFinished(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!progress_.finished && GetTickCount() - start < timeoutMs) Pump(10);
    Pump(200);
    return progress_.finished == 1;
  }
  void Pump(DWORD forMs) {
    const DWORD start = GetTickCount();
    do {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < forMs);
  }

  int ticks = 0;
  BYTE locationFlagAtFirstTick = 0xFF;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == WM_TIMER && wParam == kProgressTimerId) {
      if (self->ticks++ == 0) self->locationFlagAtFirstTick = self->progress_.locationStepDone;
      KillTimer(window, kProgressTimerId);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  UninstallProgress progress_;
};

class UninstallWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installDir_ = FolderPath(CSIDL_PROGRAM_FILES) + L"\\Quorvex VPN";
    dataDir_ = FolderPath(CSIDL_APPDATA) + L"\\Quorvex";
    shortcut_ = FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Quorvex VPN.lnk";
    startMenuDir_ = FolderPath(CSIDL_STARTMENU) + L"\\Quorvex";
    Clean();
    ASSERT_TRUE(MakeFolder(elsewhere_));
    ASSERT_FALSE(FixtureExe(L"idle_process.exe").empty()) << "QV_FIXTURE_DIR not set";
  }
  void TearDown() override {
    g_mainWnd = nullptr;
    processes_.clear();
    Clean();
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
  }

  // Everything the installer and the running client leave behind.
  void StageInstallation(bool withUninstallString) {
    ASSERT_TRUE(MakeFolder(installDir_ + L"\\resources"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\uninstall.exe"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\resources\\geoip.dat"));
    ASSERT_TRUE(MakeFolder(dataDir_));
    ASSERT_TRUE(WriteFile(dataDir_ + L"\\config.yaml"));
    ASSERT_TRUE(WriteFile(shortcut_));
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
  // A long-period timer the worker must replace with its 10 ms one.
  SetTimer(window.ProgressWindow(), kProgressTimerId, 3600 * 1000, nullptr);
  g_mainWnd = &window;
  CWndThread threads;
  ASSERT_NE(threads.Start(&UninstallWorker, 0), 0u);
  ASSERT_TRUE(window.PumpUntilFinished(30000));
  threads.StopAll();
  g_mainWnd = nullptr;

  ASSERT_TRUE(core.WaitForConnectionEnd(5000));
  EXPECT_EQ(core.Received().size(), 126u);
  EXPECT_TRUE(processesAliveAtRequest) << "a process was terminated before the tunnel request";
  EXPECT_TRUE(proxyOnAtRequest) << "the proxy was reset before the tunnel request";
  EXPECT_TRUE(filesThereAtRequest) << "files were deleted before the tunnel request";

  EXPECT_FALSE(AnyClientProcessRunning());
  EXPECT_TRUE(unrelated.Running());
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

  UninstallProgress& flags = window.Progress();
  EXPECT_EQ(flags.locationStepDone, 1);
  EXPECT_EQ(flags.shortcutStepDone, 1);
  EXPECT_EQ(flags.registryStepResult, 1);
  EXPECT_EQ(flags.finished, 1);
  // Every tick is a restart by the worker (the tick kills the timer): at most one per restart,
  // and the first gate's flag was written before the first restart.
  EXPECT_GE(window.ticks, 1);
  EXPECT_LE(window.ticks, 2);
  EXPECT_EQ(window.locationFlagAtFirstTick, 1);
}

TEST_F(UninstallWorkerTest, WithoutUninstallStringTheLaterStepsStillRun) {
  StageInstallation(false);
  TestProgressWindow window;
  g_mainWnd = &window;
  CWndThread threads;
  ASSERT_NE(threads.Start(&UninstallWorker, 0), 0u);
  ASSERT_TRUE(window.PumpUntilFinished(30000));
  threads.StopAll();
  g_mainWnd = nullptr;

  UninstallProgress& flags = window.Progress();
  EXPECT_EQ(flags.locationStepDone, 0);
  EXPECT_EQ(flags.shortcutStepDone, 1);
  EXPECT_EQ(flags.registryStepResult, 1);
  EXPECT_EQ(flags.finished, 1);
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(dataDir_ + L"\\config.yaml"));
  EXPECT_FALSE(Exists(shortcut_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(Exists(startMenuDir_));
  EXPECT_FALSE(AnyClientProcessRunning());
  EXPECT_GE(window.ticks, 1) << "the timer is restarted whether or not the step succeeded";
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

// The window closes while the core is still being waited for: StopAll waits, the worker ends
// within the wait and removes its own entry.
TEST_F(UninstallWorkerTest, WorkerEndingDuringStopAllFinishesItsSteps) {
  StageInstallation(true);
  CoreListener core(CoreListener::Reply::Answer, [] { Sleep(1000); });
  ASSERT_TRUE(core.Listening()) << "port 11720 is taken";
  TestProgressWindow window;
  g_mainWnd = &window;
  CWndThread threads;
  ASSERT_NE(threads.Start(&UninstallWorker, 0), 0u);
  Sleep(100);
  const DWORD start = GetTickCount();
  threads.StopAll();
  const DWORD elapsed = GetTickCount() - start;
  g_mainWnd = nullptr;

  EXPECT_GE(elapsed, 700u) << "StopAll did not wait for the worker";
  EXPECT_LT(elapsed, 2900u) << "the worker was terminated instead of ending";
  EXPECT_EQ(threads.Count(), 0u);
  EXPECT_EQ(window.Progress().finished, 1);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

}  // namespace
