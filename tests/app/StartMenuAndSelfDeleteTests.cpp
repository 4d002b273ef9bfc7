// The start-menu entries in the prefix's start menu, and the delayed deletion run by cmd.exe with
// the prefix's stand-in timeout.exe.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/SelfDelete.h"
#include "app/StartMenuEntries.h"
#include "tests/app/EngineFixtures.h"
#include "tests/support/ProcessRunner.h"

using namespace enginetest;

namespace {

class StartMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    startMenu_ = FolderPath(CSIDL_STARTMENU);
    ASSERT_FALSE(startMenu_.empty());
    folder_ = startMenu_ + L"\\Quorvex";
    RemoveTree(folder_);
  }
  void TearDown() override { RemoveTree(folder_); }

  void StageShortcuts() {
    ASSERT_TRUE(MakeFolder(folder_));
    ASSERT_TRUE(WriteFile(folder_ + L"\\Quorvex.lnk"));
    ASSERT_TRUE(WriteFile(folder_ + L"\\Remove Quorvex.lnk"));
  }

  std::wstring startMenu_, folder_;
};

TEST_F(StartMenu, BothShortcutsAndTheFolderGo) {
  StageShortcuts();
  RemoveStartMenuEntries();
  EXPECT_FALSE(Exists(folder_));
  EXPECT_TRUE(Exists(startMenu_));
}

TEST_F(StartMenu, AFurtherFileKeepsTheFolder) {
  StageShortcuts();
  ASSERT_TRUE(WriteFile(folder_ + L"\\Quorvex Help.url"));
  RemoveStartMenuEntries();
  EXPECT_FALSE(Exists(folder_ + L"\\Quorvex.lnk"));
  EXPECT_FALSE(Exists(folder_ + L"\\Remove Quorvex.lnk"));
  EXPECT_TRUE(Exists(folder_ + L"\\Quorvex Help.url"));
}

TEST_F(StartMenu, NoClientFolderChangesNothing) {
  const std::wstring loose = startMenu_ + L"\\Quorvex.lnk";
  ASSERT_TRUE(WriteFile(loose));
  RemoveStartMenuEntries();
  EXPECT_TRUE(Exists(loose)) << "only the entries inside the client's folder are the client's";
  EXPECT_TRUE(Exists(startMenu_ + L"\\Programs"));
  RemoveTree(loose);
}

TEST(SelfDelete, CommandWaitsThreeSecondsThenDeletesThePath) {
  EXPECT_EQ(SelfDeleteCommand(L"C:\\users\\ann\\Temp\\uninstall.exe"),
            L"cmd.exe /C timeout /t 3 && del \"C:\\users\\ann\\Temp\\uninstall.exe\"");
  EXPECT_EQ(SelfDeleteCommand(L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"),
            L"cmd.exe /C timeout /t 3 && del \"C:\\Program Files\\Quorvex VPN\\uninstall.exe\"");
  EXPECT_EQ(SelfDeleteCommand(std::wstring(1000, L'a')), L"") << "does not fit 1024 units";
}

class DelayedDeletion : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(scratch_);
    ASSERT_TRUE(MakeFolder(scratch_));
  }
  void TearDown() override { RemoveTree(scratch_); }

  // Milliseconds until the file is gone (polled), or -1 after 15 s.
  static long WaitUntilGone(const std::wstring& path, DWORD since) {
    while (GetTickCount() - since < 15000) {
      if (!Exists(path)) return static_cast<long>(GetTickCount() - since);
      Sleep(50);
    }
    return -1;
  }

  const std::wstring scratch_ = L"C:\\qv-self-delete";
};

TEST_F(DelayedDeletion, ScheduledFileIsGoneAboutThreeSecondsLater) {
  const std::wstring path = scratch_ + L"\\uninstall copy.exe";
  ASSERT_TRUE(WriteFile(path));
  const DWORD start = GetTickCount();
  ScheduleFileDeletion(path);
  EXPECT_LT(GetTickCount() - start, 1000u) << "returns without waiting";
  Sleep(1500);
  EXPECT_TRUE(Exists(path)) << "deleted before the three seconds";
  const long gone = WaitUntilGone(path, start);
  std::printf("[ measured ] scheduled deletion took %ld ms\n", gone);
  EXPECT_GE(gone, 2500);
  EXPECT_LT(gone, 10000);
}

// A program that schedules its own deletion and exits: its file goes a few seconds later.
TEST_F(DelayedDeletion, RunningExecutableDeletesItselfAfterExit) {
  const std::wstring probe = scratch_ + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(FixtureExe(L"self_delete_probe.exe").c_str(), probe.c_str(), FALSE));
  const DWORD start = GetTickCount();
  const auto run = testsupport::RunProcess(L"\"" + probe + L"\"", 10000);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(Exists(probe)) << "the file stays while the delay runs";
  const long gone = WaitUntilGone(probe, start);
  EXPECT_GE(gone, 2500);
  EXPECT_LT(gone, 10000);
}

}  // namespace
