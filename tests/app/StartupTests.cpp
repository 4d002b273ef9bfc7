// Start-up: the relaunch from the temporary folder and the single-instance rule, each run in a
// probe process of its own because both may end the process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/RelaunchFromTemp.h"
#include "app/SingleInstance.h"
#include "tests/app/EngineFixtures.h"
#include "tests/support/ProcessRunner.h"

using namespace enginetest;
using testsupport::RunProcess;

namespace {

const wchar_t* const kRoot = L"C:\\qv-startup";

std::wstring ShortForm(const std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
  return (n > 0 && n < MAX_PATH) ? std::wstring(buffer) : path;
}

std::wstring Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

std::string ReadText(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  char buffer[1024] = {};
  DWORD read = 0;
  ReadFile(h, buffer, sizeof(buffer) - 1, &read, nullptr);
  CloseHandle(h);
  return std::string(buffer, read);
}

bool WaitForFile(const std::wstring& path, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    if (Exists(path)) return true;
    Sleep(100);
  }
  return Exists(path);
}

// Sets TEMP for the probes this test starts and restores it afterwards.
class TempVariable {
 public:
  explicit TempVariable(const wchar_t* value) {
    wchar_t old[1024] = {};
    hadOld_ = GetEnvironmentVariableW(L"TEMP", old, 1024) > 0;
    old_ = old;
    SetEnvironmentVariableW(L"TEMP", value);
  }
  ~TempVariable() { SetEnvironmentVariableW(L"TEMP", hadOld_ ? old_.c_str() : nullptr); }

 private:
  bool hadOld_ = false;
  std::wstring old_;
};

class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    installDir_ = std::wstring(kRoot) + L"\\Quorvex Install Folder";
    tempDir_ = std::wstring(kRoot) + L"\\Temporary Files Folder";
    ASSERT_TRUE(MakeFolder(installDir_));
    ASSERT_TRUE(MakeFolder(tempDir_));
    probe_ = installDir_ + L"\\uninstall.exe";
    ASSERT_TRUE(CopyFileW(FixtureExe(L"startup_probe.exe").c_str(), probe_.c_str(), FALSE));
  }
  void TearDown() override {
    // A relaunched copy may still be finishing.
    Sleep(200);
    RemoveTree(kRoot);
  }

  std::wstring installDir_, tempDir_, probe_;
};

}  // namespace

TEST(RunningFromFolder, ComparesLongFormsWithoutRegardToCase) {
  const std::wstring dir = std::wstring(kRoot) + L"\\Some Long Temporary Name";
  RemoveTree(kRoot);
  ASSERT_TRUE(MakeFolder(dir));
  const std::wstring exe = dir + L"\\uninstall.exe";
  ASSERT_TRUE(WriteFile(exe));
  const std::wstring shortDir = ShortForm(dir);
  ASSERT_NE(shortDir, dir) << "the file system gave no 8.3 name";

  struct Case {
    const char* what;
    std::wstring exePath, folder;
    bool expected;
  } cases[] = {
      {"same text", exe, dir + L"\\", true},
      {"folder without trailing backslash", exe, dir, true},
      {"folder in 8.3 form", exe, shortDir + L"\\", true},
      {"executable in 8.3 form", ShortForm(exe), dir + L"\\", true},
      {"folder in other letter case", exe, Lower(dir) + L"\\", true},
      {"empty folder matches everything", exe, L"", true},
      {"another folder", exe, std::wstring(kRoot) + L"\\Other\\", false},
      {"a folder that only shares a prefix", exe, dir.substr(0, dir.size() - 4) + L"\\", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRunningFromFolder(c.exePath, c.folder), c.expected) << c.what;
  }
  RemoveTree(kRoot);
}

TEST(RelaunchCommandText, StartsTheCopyAfterOneSecond) {
  EXPECT_EQ(RelaunchCommand(L"C:\\T\\uninstall.exe"),
            L"cmd.exe /C timeout /t 1 && start \"\" \"C:\\T\\uninstall.exe\"");
  EXPECT_EQ(RelaunchCommand(std::wstring(1100, L'a')), L"") << "a command that does not fit";
}

TEST_F(RelaunchTest, CopiesItselfToTempAndTheCopyRunsInPlace) {
  TempVariable temp(tempDir_.c_str());
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch", 15000);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(Exists(probe_ + L".result")) << "the original went on instead of relaunching";
  const std::wstring copy = tempDir_ + L"\\uninstall.exe";
  EXPECT_TRUE(Exists(copy));
  ASSERT_TRUE(WaitForFile(copy + L".result", 10000)) << "the relaunched copy never ran";
  EXPECT_EQ(ReadText(copy + L".result"), "in-place");
}

TEST_F(RelaunchTest, ShortLowerCaseTempStillRecognisesTheCopy) {
  // The copy already runs from TEMP, named by its long path; TEMP holds the 8.3 form in lower
  // case. Taken literally, the copy would try to overwrite its own running file and fail.
  const std::wstring copy = tempDir_ + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(probe_.c_str(), copy.c_str(), FALSE));
  TempVariable temp(Lower(ShortForm(tempDir_)).c_str());
  const auto r = RunProcess(L"\"" + copy + L"\" relaunch", 15000);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(ReadText(copy + L".result"), "in-place");
}

TEST_F(RelaunchTest, EmptyTempRunsInPlaceWithoutCopying) {
  TempVariable temp(nullptr);
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch", 15000);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(ReadText(probe_ + L".result"), "in-place");
  EXPECT_FALSE(Exists(tempDir_ + L"\\uninstall.exe"));
}

TEST_F(RelaunchTest, CopyOntoARunningUninstallerReportsTheError) {
  const std::wstring copy = tempDir_ + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(probe_.c_str(), copy.c_str(), FALSE));
  HANDLE running = testsupport::StartProcess(L"\"" + copy + L"\" idle 20");
  ASSERT_NE(running, nullptr);
  Sleep(500);
  TempVariable temp(tempDir_.c_str());
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch", 15000);
  TerminateProcess(running, 0);
  WaitForSingleObject(running, 5000);
  CloseHandle(running);
  EXPECT_EQ(r.exitCode, 3u);
  const std::string result = ReadText(probe_ + L".result");
  EXPECT_EQ(result.rfind("failed:uninstall.exe copy error,err=", 0), 0u) << result;
  EXPECT_NE(result, "failed:uninstall.exe copy error,err=0");
}

namespace {

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Runs a probe while this thread keeps answering its window's messages.
DWORD RunPumping(const std::wstring& commandLine) {
  HANDLE process = testsupport::StartProcess(commandLine);
  if (!process) return 0xFFFFFFFF;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 15000) {
    if (MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code;
}

}  // namespace

TEST(SingleInstance, SecondInstanceRestoresTheFirstWindowAndEnds) {
  RemoveTree(kRoot);
  ASSERT_TRUE(MakeFolder(kRoot));
  const std::wstring probe = std::wstring(kRoot) + L"\\probe.exe";
  ASSERT_TRUE(CopyFileW(FixtureExe(L"startup_probe.exe").c_str(), probe.c_str(), FALSE));

  // This process plays the first instance: it holds the semaphore and shows the main window.
  EXPECT_FALSE(DeferToRunningInstance());
  WNDCLASSW wc = {};
  wc.lpfnWndProc = PlainWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kMainWindowClassName;
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND window = CreateWindowExW(0, kMainWindowClassName, kMainWindowTitle, WS_POPUP, 10, 10, 200,
                                100, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(IsIconic(window));

  EXPECT_EQ(RunPumping(L"\"" + probe + L"\" single"), 5u) << "the second instance did not defer";
  EXPECT_FALSE(IsIconic(window)) << "the first window was not restored";
  EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "left top-most";

  // Without the window, a later instance shows its own.
  DestroyWindow(window);
  EXPECT_EQ(RunPumping(L"\"" + probe + L"\" single"), 0u);
  UnregisterClassW(kMainWindowClassName, wc.hInstance);
  RemoveTree(kRoot);
}

#include "app/SkinResource.h"
#include "ui/core/PaintHost.h"
#include "ui/core/XmlDocument.h"

TEST(SkinResource, ArchiveFromTheResourceServesMainXml) {
  // This test executable carries the product's skin as its own "ZIPRES" 102.
  SkinUI::CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));
  ASSERT_TRUE(LoadSkinArchiveResource());
  EXPECT_STREQ(SkinUI::CPaintHost::ResourceArchiveName().GetData(),
               SkinUI::CPaintHost::kMemoryArchiveName);
  EXPECT_STREQ(SkinUI::CPaintHost::ResourceArchivePassword(), kSkinArchivePassword);
  SkinUI::CXmlDocument document;
  ASSERT_TRUE(document.LoadFromFile(L"main.xml"));
  EXPECT_STREQ(document.GetRoot().GetName(), L"Window");
}

TEST(SkinResource, MissingResourceIsReported) {
  // A module without the resource: kernel32 has no "ZIPRES".
  SkinUI::CPaintHost::SetResourceInstance(GetModuleHandleW(L"kernel32.dll"));
  EXPECT_FALSE(LoadSkinArchiveResource());
  SkinUI::CPaintHost::SetResourceInstance(nullptr);
}
