// The test harness itself: the prefix the tests run in is Wine's, 64-bit, sealed, and has a
// working stand-in for timeout.exe.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/ProcessRunner.h"

using testsupport::DirectoryExists;
using testsupport::FileExists;
using testsupport::RunProcess;

TEST(HarnessPrefix, RunsUnderWineOnA64BitPrefix) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  ASSERT_NE(ntdll, nullptr);
  EXPECT_NE(GetProcAddress(ntdll, "wine_get_version"), nullptr) << "not running under Wine";
  // A 64-bit prefix has both system folders; a 32-bit process in it runs under WoW64.
  wchar_t sysWow64[MAX_PATH] = {};
  EXPECT_GT(GetSystemWow64DirectoryW(sysWow64, MAX_PATH), 0u) << "the prefix is not 64-bit";
#ifndef _WIN64
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  EXPECT_TRUE(wow64);
#endif
}

TEST(HarnessPrefix, NoDriveLetterLeadsToTheLinuxRoot) {
  const DWORD drives = GetLogicalDrives();
  EXPECT_FALSE(drives & (1u << ('Z' - 'A'))) << "drive Z: is still mapped";
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    const std::wstring root = std::wstring(1, static_cast<wchar_t>(L'A' + i)) + L":\\";
    const bool looksLikeLinuxRoot = FileExists(root + L"etc\\passwd") ||
                                    DirectoryExists(root + L"proc\\self") ||
                                    DirectoryExists(root + L"usr\\bin");
    EXPECT_FALSE(looksLikeLinuxRoot) << "drive " << static_cast<char>('A' + i)
                                     << ": reaches the Linux file system";
  }
}

// Run by the harness self-test with QV_MARKER set: writes the marker into the user folders so
// the Linux side can see where it landed.
TEST(HarnessPrefix, WritesMarkerIntoUserFolders) {
  const char* marker = std::getenv("QV_MARKER");
  if (!marker) GTEST_SKIP() << "only run by the harness self-test";
  const int folders[] = {CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL};
  for (int csidl : folders) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path), S_OK);
    std::wstring file = std::wstring(path) + L"\\";
    for (const char* c = marker; *c; ++c) file += static_cast<wchar_t>(*c);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
}

TEST(HarnessTimeout, StandInWaitsTheGivenSecondsInCmd) {
  // cmd.exe of our own bitness (syswow64's for a 32-bit process) must find the stand-in.
  const auto r = RunProcess(L"cmd.exe /C timeout /t 2 && exit 7");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 7u) << "timeout.exe missing or failing";
  EXPECT_GE(r.elapsedMs, 1900u);
  EXPECT_LT(r.elapsedMs, 10000u);
}

TEST(HarnessTimeout, StandInRejectsAMalformedCount) {
  const auto r = RunProcess(L"cmd.exe /C timeout /t abc");
  ASSERT_TRUE(r.started);
  EXPECT_NE(r.exitCode, 0u);
}

// Never part of a normal run: the self-test runs it to prove that a failing test fails the run.
TEST(HarnessSelfTest, DISABLED_FailsOnPurpose) {
  FAIL() << "deliberate failure";
}
