// Autostart values that would start a program from the removed installation folder, in the
// prefix's real "Run" keys of both registry views.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/ClientFolders.h"
#include "app/RunEntries.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

// The Run key path, opened under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE and, through the
// view flags, in the 64-bit and 32-bit registry views alike.
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each wide unit becomes one char, so the ASCII commands and value names of these tests print as
// they are in failure messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The table pins how CommandProgram cuts a command: a quoted program ends at its closing quote, an
// unquoted one at ".exe" before a space or the end, a leading prefix naming an existing program
// wins, and with no ".exe" the cut falls at the first space.
TEST(CommandText, CommandProgramFindsTheProgramOfACommand) {
  // The row with %QV_TEST_APPS% expands to C:\Apps only while this variable is set; passing
  // nullptr at the end removes it again.
  SetEnvironmentVariableW(L"QV_TEST_APPS", L"C:\\Apps");
  wchar_t systemFolder[MAX_PATH] = {};
  // The cmd row needs the real system folder, because only a prefix naming an existing program is
  // taken as the program.
  ASSERT_GT(GetSystemDirectoryW(systemFolder, MAX_PATH), 0u);
  const std::wstring system = systemFolder;
  const struct {
    std::wstring command;
    std::wstring program;
  } cases[] = {
      {L"\"C:\\Program Files\\Quorvex VPN\\Quorvex.exe\" --autostart", L"C:\\Program Files\\Quorvex VPN\\Quorvex.exe"},
      {L"C:\\Program Files\\Quorvex VPN\\Quorvex.exe --autostart", L"C:\\Program Files\\Quorvex VPN\\Quorvex.exe"},
      {L"C:\\Program Files\\Quorvex VPN\\Quorvex.EXE", L"C:\\Program Files\\Quorvex VPN\\Quorvex.EXE"},
      {L"  C:\\Quorvex\\q.exe", L"C:\\Quorvex\\q.exe"},
      {L"C:\\Quorvex.exe.d\\q.exe -x", L"C:\\Quorvex.exe.d\\q.exe"},
      {L"%QV_TEST_APPS%\\Quorvex\\q.exe /min", L"C:\\Apps\\Quorvex\\q.exe"},
      {L"rundll32.exe \"C:\\Quorvex\\x.dll\",Start", L"rundll32.exe"},
      {system + L"\\cmd /c C:\\Quorvex\\q.exe", system + L"\\cmd"},  // an existing program first
      {L"C:\\No Such\\run C:\\Quorvex\\q.exe", L"C:\\No Such\\run C:\\Quorvex\\q.exe"},
      {L"C:\\Quorvex\\q --min", L"C:\\Quorvex\\q"},
      {L"\"C:\\unterminated\\q.exe", L"C:\\unterminated\\q.exe"},
      {L"", L""},
      {L"   ", L""},
  };
  // The command is streamed so that a failing row names its input.
  for (const auto& c : cases) EXPECT_EQ(CommandProgram(c.command), c.program) << Narrow(c.command);
  SetEnvironmentVariableW(L"QV_TEST_APPS", nullptr);
}

class RunValues : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leftovers of an earlier run are removed so the folder is made afresh.
    RemoveTree(root_);
    ASSERT_TRUE(MakeFolder(install_));
    client_.install = install_;
    wchar_t shortForm[MAX_PATH] = {};
    // GetShortPathNameW needs the folder to exist, which is why it is made first; it returns 0 on
    // failure.
    ASSERT_GT(GetShortPathNameW(install_.c_str(), shortForm, MAX_PATH), 0u);
    client_.installShort = shortForm;
    // The "Quorvex Short" case below tells nothing unless the two forms differ.
    ASSERT_NE(client_.installShort, client_.install) << "Wine gives long names an 8.3 form";
  }
  void TearDown() override {
    // Values are deleted by name only, so other values in these keys stay; a key that cannot be
    // opened for writing is skipped.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(root, kRunKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
        for (const wchar_t* name : {L"Quorvex", L"Quorvex Tray", L"Quorvex Short", L"Quorvex Expand", L"Other App",
                                    L"Helper", L"Lookalike", L"Number", L"Quorvex 64", L"Quorvex 32"}) {
          RegDeleteValueW(key, name);
        }
        RegCloseKey(key);
      }
    }
    RemoveTree(root_);
  }

  // A view of 0 uses the process's default view. The size counts the terminating null, e.g.
  // "12345" is 6 units, 12 bytes, even when the type is not a string type.
  static void SetRun(HKEY root, const wchar_t* name, const std::wstring& command, REGSAM view = 0,
                     DWORD type = REG_SZ) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, kRunKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  // True only when the key opens and the named value exists; its type and data are not read.
  static bool HasRun(HKEY root, const wchar_t* name, REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
    const bool found = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }

  const std::wstring root_ = L"C:\\qv-run-values";
  const std::wstring install_ = root_ + L"\\Quorvex VPN";
  ClientFolders client_;
};

TEST_F(RunValues, OnlyValuesStartingAProgramInsideTheInstallationFolderGo) {
  // The folder is gone by the time this step runs.
  const std::wstring shortForm = client_.installShort;
  RemoveTree(install_);
  SetRun(HKEY_CURRENT_USER, L"Quorvex", L"\"" + install_ + L"\\Quorvex.exe\" --autostart");
  SetRun(HKEY_CURRENT_USER, L"Quorvex Tray", install_ + L"\\bin\\tray.exe /min");
  SetRun(HKEY_CURRENT_USER, L"Quorvex Short", shortForm + L"\\Quorvex.exe");
  // QV_TEST_ROOT is set only after this write and cleared right after the removal, so the value
  // expands to the install folder just while RemoveRunEntries runs.
  SetRun(HKEY_CURRENT_USER, L"Quorvex Expand", L"%QV_TEST_ROOT%\\Quorvex VPN\\Quorvex.exe", 0, REG_EXPAND_SZ);
  SetRun(HKEY_CURRENT_USER, L"Other App", L"\"C:\\Program Files\\Other App\\other.exe\" --tray");
  // Kept because the program is rundll32.exe, even though its argument names a file inside the
  // folder.
  SetRun(HKEY_CURRENT_USER, L"Helper", L"rundll32.exe \"" + install_ + L"\\helper.dll\",Start");
  // "Quorvex VPN2" starts with the folder's text but lies outside it, so the match has to end at a
  // whole folder name.
  SetRun(HKEY_CURRENT_USER, L"Lookalike", L"\"" + root_ + L"\\Quorvex VPN2\\Quorvex.exe\"");
  // A REG_DWORD value is not a command and stays.
  SetRun(HKEY_CURRENT_USER, L"Number", L"12345", 0, REG_DWORD);
  SetEnvironmentVariableW(L"QV_TEST_ROOT", root_.c_str());

  RemoveRunEntries(client_, RunningAccount());
  SetEnvironmentVariableW(L"QV_TEST_ROOT", nullptr);

  for (const wchar_t* gone : {L"Quorvex", L"Quorvex Tray", L"Quorvex Short", L"Quorvex Expand"}) {
    EXPECT_FALSE(HasRun(HKEY_CURRENT_USER, gone)) << Narrow(gone);
  }
  for (const wchar_t* kept : {L"Other App", L"Helper", L"Lookalike", L"Number"}) {
    EXPECT_TRUE(HasRun(HKEY_CURRENT_USER, kept)) << Narrow(kept);
  }
}

TEST_F(RunValues, BothRegistryViewsOfTheMachineKeyAreCleaned) {
  SetRun(HKEY_LOCAL_MACHINE, L"Quorvex 64", L"\"" + install_ + L"\\Quorvex.exe\"", KEY_WOW64_64KEY);
  SetRun(HKEY_LOCAL_MACHINE, L"Quorvex 32", L"\"" + install_ + L"\\Quorvex.exe\"", KEY_WOW64_32KEY);
  SetRun(HKEY_LOCAL_MACHINE, L"Other App", L"\"C:\\Program Files\\Other App\\other.exe\"", KEY_WOW64_64KEY);
  ASSERT_TRUE(HasRun(HKEY_LOCAL_MACHINE, L"Quorvex 64", KEY_WOW64_64KEY));
  // Without this check, a single key shared by both views would let one cleaning pass for both.
  ASSERT_FALSE(HasRun(HKEY_LOCAL_MACHINE, L"Quorvex 64", KEY_WOW64_32KEY)) << "the views are kept apart";

  RemoveRunEntries(client_, RunningAccount());

  EXPECT_FALSE(HasRun(HKEY_LOCAL_MACHINE, L"Quorvex 64", KEY_WOW64_64KEY));
  EXPECT_FALSE(HasRun(HKEY_LOCAL_MACHINE, L"Quorvex 32", KEY_WOW64_32KEY));
  EXPECT_TRUE(HasRun(HKEY_LOCAL_MACHINE, L"Other App", KEY_WOW64_64KEY));
}

TEST_F(RunValues, UnknownInstallationFolderRemovesNothing) {
  SetRun(HKEY_CURRENT_USER, L"Quorvex", L"\"" + install_ + L"\\Quorvex.exe\"");
  // An empty ClientFolders gives no folder to match against, so even a matching command stays.
  RemoveRunEntries(ClientFolders{}, RunningAccount());
  EXPECT_TRUE(HasRun(HKEY_CURRENT_USER, L"Quorvex"));
}

}  // namespace
