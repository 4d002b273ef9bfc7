// The start-menu entries in the prefix's start menu, and the delayed deletion run by the system
// folder's cmd.exe with the prefix's stand-in timeout.exe.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/SelfDelete.h"
#include "app/StartMenuEntries.h"
#include "app/TempCopyFolder.h"
#include "tests/app/EngineFixtures.h"
#include "tests/app/PlantedFiles.h"
#include "tests/support/ProcessRunner.h"

using namespace enginetest;

namespace {

// How long a probe may take to run at most: a bound only a program that hangs reaches.
constexpr DWORD kRunBoundMs = 60000;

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
  RemoveStartMenuEntries(RunningAccount());
  EXPECT_FALSE(Exists(folder_));
  EXPECT_TRUE(Exists(startMenu_));
}

TEST_F(StartMenu, AFurtherFileKeepsTheFolder) {
  StageShortcuts();
  ASSERT_TRUE(WriteFile(folder_ + L"\\Quorvex Help.url"));
  RemoveStartMenuEntries(RunningAccount());
  EXPECT_FALSE(Exists(folder_ + L"\\Quorvex.lnk"));
  EXPECT_FALSE(Exists(folder_ + L"\\Remove Quorvex.lnk"));
  EXPECT_TRUE(Exists(folder_ + L"\\Quorvex Help.url"));
}

TEST_F(StartMenu, NoClientFolderChangesNothing) {
  const std::wstring loose = startMenu_ + L"\\Quorvex.lnk";
  ASSERT_TRUE(WriteFile(loose));
  RemoveStartMenuEntries(RunningAccount());
  EXPECT_TRUE(Exists(loose)) << "only the entries inside the client's folder are the client's";
  EXPECT_TRUE(Exists(startMenu_ + L"\\Programs"));
  RemoveTree(loose);
}

// The client's start-menu folder is a link that a program of the user put there, to a folder of
// its own: nothing in that folder is deleted, not even files of the shortcuts' names.
TEST_F(StartMenu, AFolderThatIsALinkLeavesEverythingItLeadsTo) {
  const std::wstring target = startMenu_ + L"\\qv-elsewhere";
  RemoveTree(target);
  ASSERT_TRUE(MakeFolder(target));
  ASSERT_TRUE(WriteFile(target + L"\\Quorvex.lnk", "another program's"));
  ASSERT_TRUE(WriteFile(target + L"\\Remove Quorvex.lnk", "another program's"));
  ASSERT_TRUE(MakeUnixSymlink(folder_, "qv-elsewhere"));
  RemoveStartMenuEntries(RunningAccount());
  EXPECT_TRUE(Exists(target + L"\\Quorvex.lnk"));
  EXPECT_TRUE(Exists(target + L"\\Remove Quorvex.lnk"));
  RemoveUnixSymlink(folder_);
  RemoveTree(target);
}

// Shortcut names that are a link to another file, or a folder: the link goes as a link or stays,
// the file it leads to stays, and the folder is neither entered nor deleted.
TEST_F(StartMenu, ShortcutsThatAreLinksOrFoldersLeaveWhatTheyLeadTo) {
  const std::wstring target = startMenu_ + L"\\qv-target.lnk";
  ASSERT_TRUE(WriteFile(target, "another program's shortcut"));
  ASSERT_TRUE(MakeFolder(folder_ + L"\\Remove Quorvex.lnk"));
  ASSERT_TRUE(WriteFile(folder_ + L"\\Remove Quorvex.lnk\\inner.txt"));
  ASSERT_TRUE(MakeUnixSymlink(folder_ + L"\\Quorvex.lnk", "../qv-target.lnk"));
  RemoveStartMenuEntries(RunningAccount());
  EXPECT_TRUE(Exists(target));
  EXPECT_TRUE(Exists(folder_ + L"\\Remove Quorvex.lnk\\inner.txt"));
  RemoveUnixSymlink(folder_ + L"\\Quorvex.lnk");
  RemoveTree(target);
}

TEST(SelfDelete, CommandWaitsThreeSecondsThenDeletesThePathWithSystemPrograms) {
  const std::wstring system = L"C:\\Windows\\system32";
  const std::wstring head = L"\"C:\\Windows\\system32\\cmd.exe\" /D /C \"\"C:\\Windows\\system32\\timeout.exe\" /t 3 && ";
  EXPECT_EQ(SelfDeleteCommand(system, L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"),
            head + L"del \"C:\\Program Files\\Quorvex VPN\\uninstall.exe\"\"");
  EXPECT_EQ(SelfDeleteCommand(system, L"C:\\Windows\\Temp\\QuorvexUninstall-1\\uninstall.exe",
                              L"C:\\Windows\\Temp\\QuorvexUninstall-1"),
            head + L"del \"C:\\Windows\\Temp\\QuorvexUninstall-1\\uninstall.exe\" && "
                   L"rmdir \"C:\\Windows\\Temp\\QuorvexUninstall-1\"\"")
      << "the folder after its file, and never recursively (no /S)";
  EXPECT_EQ(SelfDeleteCommand(system, std::wstring(1000, L'a')), L"") << "does not fit 1024 units";
  EXPECT_EQ(SelfDeleteCommand(L"", L"C:\\T\\uninstall.exe"), L"") << "no system folder";
  // The interpreter would expand these and delete some other file.
  for (const wchar_t* path : {L"C:\\%USERPROFILE%\\uninstall.exe", L"C:\\a!x!\\uninstall.exe", L""}) {
    EXPECT_EQ(SelfDeleteCommand(system, path), L"");
  }
  EXPECT_EQ(SelfDeleteCommand(system, L"C:\\T\\uninstall.exe", L"C:\\%T%"), L"");
}

class DelayedDeletion : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(scratch_);
    ASSERT_TRUE(MakeFolder(scratch_));
  }
  void TearDown() override { RemoveTree(scratch_); }

  // Milliseconds from `since` until the file is gone (polled), or -1 when it is still there
  // after a bound no loaded machine reaches. The deletion waits three seconds, so a lower bound
  // on this is safe however loaded the machine is; an upper one would not be (the command's wait
  // is pinned by CommandWaitsThreeSecondsThenDeletesThePathWithSystemPrograms).
  static long WaitUntilGone(const std::wstring& path, DWORD since) {
    while (GetTickCount() - since < 120000) {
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
  EXPECT_TRUE(Exists(path)) << "waited for the deletion instead of returning";
  const long gone = WaitUntilGone(path, start);
  std::printf("[ measured ] scheduled deletion took %ld ms\n", gone);
  ASSERT_GE(gone, 0) << "never deleted";
  EXPECT_GE(gone, 2500) << "deleted before the three seconds";
}

TEST_F(DelayedDeletion, TheFolderGoesAfterItsFileButNeverWithOtherFiles) {
  const std::wstring alone = scratch_ + L"\\alone", shared = scratch_ + L"\\shared";
  ASSERT_TRUE(MakeFolder(alone));
  ASSERT_TRUE(MakeFolder(shared));
  ASSERT_TRUE(WriteFile(alone + L"\\uninstall.exe"));
  ASSERT_TRUE(WriteFile(shared + L"\\uninstall.exe"));
  ASSERT_TRUE(WriteFile(shared + L"\\keep.txt"));
  const DWORD start = GetTickCount();
  ScheduleFileDeletion(alone + L"\\uninstall.exe", alone);
  ScheduleFileDeletion(shared + L"\\uninstall.exe", shared);
  const long gone = WaitUntilGone(alone, start);
  ASSERT_GE(gone, 0) << "never deleted";
  EXPECT_GE(gone, 2500);
  EXPECT_GE(WaitUntilGone(shared + L"\\uninstall.exe", start), 0);
  EXPECT_TRUE(Exists(shared + L"\\keep.txt")) << "removed recursively";
}

// A program that schedules its own deletion and exits: its file goes a few seconds later; its
// folder stays unless it is a copy folder of its own.
TEST_F(DelayedDeletion, RunningExecutableDeletesItselfAfterExit) {
  const std::wstring probe = scratch_ + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(FixtureExe(L"self_delete_probe.exe").c_str(), probe.c_str(), FALSE));
  const DWORD start = GetTickCount();
  const auto run = testsupport::RunProcess(L"\"" + probe + L"\"", kRunBoundMs);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_TRUE(Exists(probe)) << "the file stays while the delay runs";
  const long gone = WaitUntilGone(probe, start);
  ASSERT_GE(gone, 0) << "never deleted";
  EXPECT_GE(gone, 2500);
  EXPECT_TRUE(Exists(scratch_)) << "not a copy folder: the folder is not ours to remove";
}

TEST_F(DelayedDeletion, ARunningCopyRemovesItselfAndThenItsCopyFolder) {
  DWORD error = 0;
  const std::wstring folder = CreateCopyFolder(WindowsTempFolder(), error);
  ASSERT_FALSE(folder.empty()) << error;
  const std::wstring copy = folder + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(FixtureExe(L"self_delete_probe.exe").c_str(), copy.c_str(), FALSE));
  const DWORD start = GetTickCount();
  const auto run = testsupport::RunProcess(L"\"" + copy + L"\"", kRunBoundMs);
  EXPECT_EQ(run.exitCode, 0u);
  const long gone = WaitUntilGone(folder, start);
  RemoveTree(folder);
  ASSERT_GE(gone, 0) << "never deleted";
  EXPECT_GE(gone, 2500);
}

// The deletion command started from a folder holding a planted cmd.exe and timeout.exe, with a
// working folder holding them too: neither may run, and the deletion still happens.
TEST_F(DelayedDeletion, PlantedInterpreterAndTimeoutNeverRun) {
  const std::wstring exeFolder = scratch_ + L"\\Downloads", workFolder = scratch_ + L"\\Working folder";
  ClearMarkers();
  ASSERT_TRUE(Plant(exeFolder, {L"cmd.exe", L"timeout.exe"}, {}));
  ASSERT_TRUE(Plant(workFolder, {L"cmd.exe", L"timeout.exe"}, {}));
  const std::wstring probe = exeFolder + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(FixtureExe(L"self_delete_probe.exe").c_str(), probe.c_str(), FALSE));
  const DWORD start = GetTickCount();
  {
    ScopedWorkingFolder working(workFolder);
    const auto run = testsupport::RunProcess(L"\"" + probe + L"\"", kRunBoundMs);
    EXPECT_EQ(run.exitCode, 0u);
  }
  const long gone = WaitUntilGone(probe, start);
  std::string ran;
  for (const std::wstring& marker : Markers()) ran += std::string(marker.begin(), marker.end()) + "\n";
  EXPECT_EQ("", ran) << "a planted program ran";
  ASSERT_GE(gone, 0) << "never deleted";
  EXPECT_GE(gone, 2500) << "deleted without the three seconds' wait";
  ClearMarkers();
}

}  // namespace
