// The administrator's log and the exit code the uninstall ends with.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/UninstallLog.h"
#include "app/UninstallReport.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

// Scratch folder that the fixture recreates empty for each test and removes afterwards.
const wchar_t* const kRoot = L"C:\\qv-log-tests";

// Reads the whole file as raw bytes. It shares read, write and delete so that a file still held
// open elsewhere can be read. It returns "<missing>" when the file cannot be opened, and that
// never equals expected content.
std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

class UninstallLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removed first so that files or links left by an aborted run cannot change what this test
    // creates.
    RemoveTree(kRoot);
    ASSERT_TRUE(MakeFolder(kRoot));
  }
  void TearDown() override { RemoveTree(kRoot); }
};

}  // namespace

// The result is 0 when nothing stayed, nothing was scheduled and the registration went. It is 3010
// when only scheduled items remain. It is 1603 once anything stayed or the registration was kept,
// even with items scheduled. For example, stayed=1 with scheduled=3 gives 1603, not 3010.
TEST(ExitCodeDecision, FromWhatTheStepsReported) {
  const struct {
    const char* what;
    unsigned stayed, scheduled;
    bool registrationKept;
    DWORD expected;
  } cases[] = {
      {"everything gone", 0, 0, false, 0},
      {"files left for the restart", 0, 2, false, 3010},
      {"one item stayed", 1, 0, false, 1603},
      {"stayed and scheduled", 1, 3, false, 1603},
      {"the registration kept", 0, 0, true, 1603},
      {"the registration kept, the rest scheduled", 0, 1, true, 1603},
  };
  for (const auto& c : cases) {
    UninstallTally tally;
    tally.stayed = c.stayed;
    tally.scheduled = c.scheduled;
    tally.registrationKept = c.registrationKept;
    EXPECT_EQ(c.expected, DecideExitCode(tally)) << c.what;
  }
  // Every code the uninstaller ends with has a reason of its own.
  const DWORD codes[] = {0, 3010, 1602, 1603, 1618, 1639};
  // No code may map to "unknown", and every two different codes need different reasons. This
  // includes 1602, 1618 and 1639, which DecideExitCode does not produce here.
  for (DWORD a : codes) {
    EXPECT_STRNE(L"unknown", ExitCodeReason(a)) << a;
    for (DWORD b : codes) {
      if (a != b) {
        EXPECT_STRNE(ExitCodeReason(a), ExitCodeReason(b)) << a << " " << b;
      }
    }
  }
}

// The log of one run as the worker reports to it: the header, the steps, what stayed with its
// error, what is scheduled, the exit code in words; UTF-8, and the tally behind the code.
TEST_F(UninstallLogTest, WritesTheRunInUtf8AndCountsForTheExitCode) {
  const std::wstring path = std::wstring(kRoot) + L"\\run.log";
  CUninstallLog log;
  DWORD error = 0;
  ASSERT_TRUE(log.Open(path, error)) << error;
  // Writes in the worker's order: header, steps, items, then the exit code. The code is decided
  // from the tally this same log has counted.
  log.WriteHeader(L"uninstall.exe /S /LOG");
  log.StepEnded(L"system proxy", true, L"");
  log.StepEnded(L"installation and data folders", false, L"something stays");
  // ERROR_SHARING_VIOLATION is 32, which the log writes as "(error 32)". The single non-ASCII
  // character is expected below in its three-byte UTF-8 form.
  log.ItemStayed(L"C:\\Program Files\\Quorvex VPN\\\u4e2d.dat", ERROR_SHARING_VIOLATION);
  log.ItemScheduled(L"C:\\Program Files\\Quorvex VPN\\core.dll");
  log.RegistrationKept();
  log.WriteExitCode(DecideExitCode(log.Tally()));

  // One ItemStayed, one ItemScheduled and RegistrationKept give these counts, and 1603 follows
  // from them.
  EXPECT_EQ(1u, log.Tally().stayed);
  EXPECT_EQ(1u, log.Tally().scheduled);
  EXPECT_TRUE(log.Tally().registrationKept);
  const std::string text = ReadBytes(path);
  bool elevated = false;
  const std::wstring account = RunningAccount(elevated);
  ASSERT_FALSE(account.empty());
  // Narrowed one char per character, so the account check matches only ASCII account names.
  const std::string accountUtf8(account.begin(), account.end());
  // Each expected piece begins after "\r\n", so it must start a line. "Time: 20" checks only the
  // first two digits of the year, and "Profile cleaned" checks only up to "(S-1-5-".
  for (const std::string& expected : {
           std::string("Quorvex VPN uninstaller 1.0.0\r\n"),
           std::string("\r\nTime: 20"),
           std::string("\r\nCommand line: uninstall.exe /S /LOG\r\n"),
           std::string("\r\nWindows version: "),
           std::string("\r\nAccount: ") + accountUtf8 + (elevated ? " (elevated)" : " (not elevated)") + "\r\n",
           // Wine's one user is the session's user too.
           std::string("\r\nProfile cleaned: ") + accountUtf8 + " (S-1-5-",
           std::string("\r\nStep: system proxy: done\r\n"),
           std::string("\r\nStep: installation and data folders: incomplete (something stays)\r\n"),
           std::string("\r\nStayed: C:\\Program Files\\Quorvex VPN\\\xE4\xB8\xAD.dat (error 32)\r\n"),
           std::string("\r\nScheduled for the next restart: C:\\Program Files\\Quorvex VPN\\core.dll\r\n"),
           std::string("\r\nStayed: the uninstall registration"),
           std::string("\r\nExit code: 1603 (something of the client stayed and could not be scheduled)\r\n"),
       }) {
    EXPECT_NE(std::string::npos, text.find(expected)) << "missing: " << expected << "\nin:\n" << text;
  }
}

// /LOG=path replaces only a plain file; a second name of another file, a folder, or a link is
// refused and left as it was (the elevated process must not write where a user points it).
TEST_F(UninstallLogTest, ReplacesOnlyAPlainFileAndNeverWritesThroughALink) {
  const std::wstring root = kRoot;
  const std::wstring victim = root + L"\\victim.txt";
  // Sets up a plain file, an old log, a folder, a hard link and a symbolic link to the file, a
  // dangling link, and a folder reached through a link. Only new.log and old.log may open.
  ASSERT_TRUE(enginetest::WriteFile(victim, "victim's own"));
  ASSERT_TRUE(enginetest::WriteFile(root + L"\\old.log", "old log"));
  ASSERT_TRUE(MakeFolder(root + L"\\folder.log"));
  ASSERT_TRUE(MakeUnixHardLink(root + L"\\hard.log", victim));
  ASSERT_TRUE(MakeUnixSymlink(root + L"\\link.log", "victim.txt"));
  MakeUnixSymlink(root + L"\\dangling.log", "made-through-link.txt");  // dangling: not seen as there
  ASSERT_TRUE(MakeFolder(root + L"\\real"));
  ASSERT_TRUE(MakeUnixSymlink(root + L"\\linked", "real"));

  const struct {
    const wchar_t* name;
    bool opens;
  } cases[] = {
      {L"\\new.log", true},
      {L"\\old.log", true},
      {L"\\folder.log", false},
      {L"\\hard.log", false},
      {L"\\link.log", false},
      {L"\\dangling.log", false},
      {L"\\linked\\behind.log", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
    const std::wstring path = root + c.name;
    {
      // The log lives in an inner scope, so it is destroyed, closing the file, before ReadBytes
      // checks the content.
      CUninstallLog log;
      DWORD error = 0;
      EXPECT_EQ(c.opens, log.Open(path, error)) << error;
      EXPECT_EQ(c.opens, log.IsOpen());
      if (!c.opens) {
        EXPECT_NE(static_cast<DWORD>(ERROR_SUCCESS), error);
      }
      // Called even after a refused Open. It must then write nothing, which the checks after the
      // loop confirm for every link target.
      log.WriteLine(L"written");
    }
    if (c.opens) {
      // Exactly "written\r\n": the earlier content of old.log was replaced, not added to.
      EXPECT_EQ("written\r\n", ReadBytes(path));
    }
  }
  EXPECT_EQ("victim's own", ReadBytes(victim)) << "written through a link";
  EXPECT_FALSE(Exists(root + L"\\made-through-link.txt")) << "a file made through a dangling link";
  EXPECT_FALSE(Exists(root + L"\\real\\behind.log")) << "a file made behind a folder link";
  // A refused open leaves the folder in place.
  EXPECT_TRUE(Exists(root + L"\\folder.log"));
  for (const wchar_t* link : {L"\\link.log", L"\\dangling.log", L"\\linked"}) RemoveUnixSymlink(root + link);
}

// The default path is the temporary folder, then "Quorvex VPN Uninstall ", then 19 characters: a
// 15-character stamp with '-' at index 8, then ".log".
TEST(UninstallLogDefault, ANewFileNamedForTheProductAndTimeInTheTemporaryFolder) {
  wchar_t temp[MAX_PATH + 1] = {};
  // The path GetTempPathW returns ends in a backslash, so the prefix can be appended directly.
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring path = DefaultLogPath();
  const std::wstring prefix = std::wstring(temp) + L"Quorvex VPN Uninstall ";
  ASSERT_EQ(prefix, path.substr(0, prefix.size()));
  const std::wstring stamp = path.substr(prefix.size());
  ASSERT_EQ(19u, stamp.size()) << "yyyyMMdd-HHmmss.log";
  EXPECT_EQ(L".log", stamp.substr(15));
  EXPECT_EQ(L'-', stamp[8]);
  CUninstallLog log;
  DWORD error = 0;
  // An empty path opens a file with the default name. Only the prefix is compared, ignoring case,
  // because the time stamp can differ from the one DefaultLogPath gave above.
  ASSERT_TRUE(log.Open(L"", error)) << error;
  EXPECT_EQ(CSTR_EQUAL, CompareStringOrdinal(log.Path().substr(0, prefix.size()).c_str(), -1, prefix.c_str(), -1, TRUE));
  const std::wstring opened = log.Path();
  log.WriteLine(L"x");
  EXPECT_TRUE(Exists(opened));
  // The file lies outside kRoot, so no fixture would remove it.
  DeleteFileW(opened.c_str());
}
