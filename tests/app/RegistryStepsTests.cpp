// The registration-driven steps against the prefix's real registry and files.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/RegistrySteps.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool IsWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// A client installation staged in the prefix the way the installer leaves it.
class ClientInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    programFiles_ = FolderPath(CSIDL_PROGRAM_FILES);
    installDir_ = programFiles_ + L"\\Quorvex VPN";
    dataDir_ = FolderPath(CSIDL_APPDATA) + L"\\Quorvex";
    shortcut_ = FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\Quorvex VPN.lnk";
    scratch_ = L"C:\\qv-registry-steps";
    ASSERT_FALSE(programFiles_.empty());
    Clean();
    ASSERT_TRUE(MakeFolder(scratch_));
  }
  void TearDown() override {
    SetCurrentDirectoryW(L"C:\\");
    Clean();
  }

  void Clean() {
    DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY);
    DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY);
    DeleteKey(HKEY_CURRENT_USER, kClientKey);
    DeleteKey(HKEY_CLASSES_ROOT, kClientKey);
    RemoveTree(installDir_);
    RemoveTree(dataDir_);
    RemoveTree(shortcut_);
    RemoveTree(scratch_);
  }

  void StageFiles() {
    ASSERT_TRUE(MakeFolder(installDir_ + L"\\bin"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\uninstall.exe"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\bin\\core.dll"));
    ASSERT_TRUE(MakeFolder(dataDir_ + L"\\logs"));
    ASSERT_TRUE(WriteFile(dataDir_ + L"\\config.json"));
    ASSERT_TRUE(WriteFile(shortcut_));
  }

  void SetUninstallValue(const wchar_t* name, const std::wstring& value) {
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, name, value));
  }

  std::wstring programFiles_, installDir_, dataDir_, shortcut_, scratch_;
};

// ---- ReadRegValue

TEST_F(ClientInstallation, ReadRegValueReadsTextAndClearsOutputOnFailure) {
  SetUninstallValue(L"UninstallString", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe");
  std::wstring text = L"stale";
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text));
  EXPECT_EQ(text, L"C:\\Program Files\\Quorvex VPN\\uninstall.exe");

  text = L"stale";
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayShortcut", REG_SZ, text));
  EXPECT_TRUE(text.empty());
  text = L"stale";
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quorvex VPN\\NoSuchKey", L"x", REG_SZ, text));
  EXPECT_TRUE(text.empty());
}

TEST_F(ClientInstallation, ReadRegValueTakesUpTo10240BytesAndRefusesLonger) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring fits(5119, L'a');     // with its terminator: 10240 bytes
  const std::wstring tooLong(5120, L'c');  // with its terminator: 10242 bytes
  const std::wstring expanded = L"%ProgramFiles%\\Quorvex VPN\\uninstall.exe";
  RegSetValueExW(key, L"fits", 0, REG_SZ, reinterpret_cast<const BYTE*>(fits.c_str()), 10240);
  RegSetValueExW(key, L"long", 0, REG_SZ, reinterpret_cast<const BYTE*>(tooLong.c_str()),
                 static_cast<DWORD>((tooLong.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expanded.c_str()),
                 static_cast<DWORD>((expanded.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  std::wstring text;
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"fits", REG_SZ, text));
  EXPECT_EQ(text, fits);
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"long", REG_SZ, text));
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"expand", REG_SZ, text));
  EXPECT_EQ(text, expanded) << "taken as stored, whatever its type";
}

TEST_F(ClientInstallation, ValueOnlyInWow64ViewIsFound) {
#ifdef _WIN64
  GTEST_SKIP() << "a 64-bit process has one registry view; only a 32-bit process under WoW64 "
                  "sees the key in both views";
#endif
  ASSERT_TRUE(IsWow64()) << "the shipped 32-bit build runs under WoW64 in the 64-bit test prefix";
  // The key in the 32-bit view without the value, the value in the 64-bit view.
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Other", L"x", KEY_WOW64_32KEY));
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"C:\\Q\\u.exe", KEY_WOW64_64KEY));
  std::wstring text;
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text));
  EXPECT_EQ(text, L"C:\\Q\\u.exe");
}

TEST_F(ClientInstallation, KeyAbsentFromDefaultViewFindsNothing) {
#ifdef _WIN64
  GTEST_SKIP() << "a 64-bit process has one registry view; only a 32-bit process under WoW64 "
                  "can lack a key that the 64-bit view has";
#endif
  ASSERT_TRUE(IsWow64()) << "the shipped 32-bit build runs under WoW64 in the 64-bit test prefix";
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"C:\\Q\\u.exe", KEY_WOW64_64KEY));
  ASSERT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY));
  std::wstring text;
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text));
  EXPECT_TRUE(text.empty());
}

// ---- Path helpers

TEST(PathText, PathDirectoryCutsAfterTheLastSeparator) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\Program Files\\Quorvex VPN\\uninstall.exe", L"C:\\Program Files\\Quorvex VPN\\"},
      {L"C:/Apps/Quorvex/uninstall.exe", L"C:/Apps/Quorvex/"},
      {L"C:\\a/b\\c", L"C:\\a/b\\"},
      {L"C:\\dir\\", L"C:\\dir\\"},
      {L"uninstall.exe", L"uninstall.exe"},
      {L"", L""},
      // Taken literally: the last separator here is the slash of the argument.
      {L"\"C:\\Quorvex VPN\\uninstall.exe\" /S", L"\"C:\\Quorvex VPN\\uninstall.exe\" /"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathDirectory(c.in), c.out) << Narrow(c.in);
}

TEST(PathText, UnquotedPathTakesTheTextInsideLeadingQuotes) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"\"C:\\Program Files\\Quorvex VPN\\uninstall.exe\" /S", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"\"C:\\Program Files\\Quorvex VPN\\uninstall.exe\"", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"C:\\Program Files\\Quorvex VPN\\uninstall.exe /S", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe /S"},
      {L"\"C:\\unterminated\\uninstall.exe", L"\"C:\\unterminated\\uninstall.exe"},
      {L"C:\\a \"b\"\\u.exe", L"C:\\a \"b\"\\u.exe"},
      {L"\"\"", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(UnquotedPath(c.in), c.out) << Narrow(c.in);
}

// ---- Shell and registry deletion

TEST_F(ClientInstallation, ShellDeletePathDeletesFilesAndTreesAndReportsFailure) {
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\tree\\deep\\deeper"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\tree\\deep\\deeper\\f.txt"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\single.txt"));
  EXPECT_EQ(ShellDeletePath(scratch_ + L"\\tree\\"), 0);
  EXPECT_FALSE(Exists(scratch_ + L"\\tree"));
  EXPECT_EQ(ShellDeletePath(scratch_ + L"\\single.txt"), 0);
  EXPECT_FALSE(Exists(scratch_ + L"\\single.txt"));
  EXPECT_NE(ShellDeletePath(scratch_ + L"\\missing"), 0);
  EXPECT_TRUE(Exists(scratch_));
}

TEST_F(ClientInstallation, DeleteRegTreeDeletesSubkeysAndValues) {
  const std::wstring sub = std::wstring(kClientKey) + L"\\Profiles\\Default";
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, sub.c_str(), L"Name", L"x"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kClientKey, L"Version", L"1.0"));
  EXPECT_TRUE(DeleteRegTree(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(DeleteRegTree(HKEY_CURRENT_USER, kClientKey));
}

// ---- RemoveInstallLocation

TEST_F(ClientInstallation, RemoveInstallLocationDeletesInstallAndDataFolders) {
  StageFiles();
  ASSERT_TRUE(WriteFile(programFiles_ + L"\\qv-sibling.txt"));
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_TRUE(RemoveInstallLocation());
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(dataDir_));
  EXPECT_TRUE(Exists(programFiles_ + L"\\qv-sibling.txt"));
  EXPECT_TRUE(Exists(shortcut_)) << "the shortcut is the next step's";
  RemoveTree(programFiles_ + L"\\qv-sibling.txt");
}

TEST_F(ClientInstallation, RemoveInstallLocationUsesThePathInsideQuotes) {
  StageFiles();
  SetUninstallValue(L"UninstallString", L"\"" + installDir_ + L"\\uninstall.exe\" /S /lang=en");
  EXPECT_TRUE(RemoveInstallLocation());
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(dataDir_));
}

TEST_F(ClientInstallation, RemoveInstallLocationWithoutValueDeletesNothing) {
  StageFiles();
  SetUninstallValue(L"DisplayShortcut", shortcut_);
  EXPECT_FALSE(RemoveInstallLocation());
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(dataDir_ + L"\\config.json"));
}

TEST_F(ClientInstallation, RemoveInstallLocationSucceedsWithoutDataFolder) {
  StageFiles();
  RemoveTree(dataDir_);
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_TRUE(RemoveInstallLocation());
  EXPECT_FALSE(Exists(installDir_));
}

// Damaged or hostile values: the step still reports the location as found and still removes the
// per-user data folder, but the folder the value points at stays with everything in it.
TEST_F(ClientInstallation, RemoveInstallLocationLeavesProtectedAndForeignFoldersAlone) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const char* runDir = std::getenv("QV_RUN_DIR");
  ASSERT_NE(runDir, nullptr);
  std::wstring unixCanary = L"\\\\?\\unix";
  for (const char* c = runDir; *c; ++c) unixCanary += (*c == '/') ? L'\\' : static_cast<wchar_t>(*c);
  unixCanary += L"\\qv-canary";

  // The folder the value leads to, and the value.
  struct Case {
    std::wstring folder;
    std::wstring value;
  };
  std::vector<Case> cases = {
      {L"C:\\", L"C:\\uninstall.exe"},
      {L"C:\\", L"C:\\Quorvex VPN\\..\\uninstall.exe"},
      {programFiles_, programFiles_ + L"\\uninstall.exe"},
      {programFiles_, L"\"" + programFiles_ + L"\\uninstall.exe\" /S"},
      {windows, std::wstring(windows) + L"\\x.exe"},
      {std::wstring(windows) + L"\\system32", std::wstring(windows) + L"\\system32\\x.exe"},
      {FolderPath(CSIDL_APPDATA), FolderPath(CSIDL_APPDATA) + L"\\uninstall.exe"},
      {FolderPath(CSIDL_PROFILE), FolderPath(CSIDL_PROFILE) + L"/uninstall.exe"},
      {FolderPath(CSIDL_DESKTOPDIRECTORY), FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\.\\uninstall.exe"},
      {FolderPath(CSIDL_STARTMENU), FolderPath(CSIDL_STARTMENU) + L"\\Programs\\..\\uninstall.exe"},
      {temp, std::wstring(temp) + L"uninstall.exe"},
      {unixCanary, unixCanary + L"\\uninstall.exe"},
      {scratch_ + L"\\relative", L"relative\\uninstall.exe"},
      {scratch_ + L"\\uninstall.exe", L"uninstall.exe"},
  };
  // An 8.3 name may stand for a protected folder.
  wchar_t shortName[MAX_PATH] = {};
  if (GetShortPathNameW(programFiles_.c_str(), shortName, MAX_PATH) > 0 && programFiles_ != shortName) {
    cases.push_back({programFiles_, std::wstring(shortName) + L"\\uninstall.exe"});
  } else {
    std::printf("[ note     ] no short name for %s: that case is not run\n", Narrow(programFiles_).c_str());
  }
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\relative"));
  ASSERT_TRUE(MakeFolder(unixCanary)) << "Wine's path to the Linux side";
  ASSERT_TRUE(SetCurrentDirectoryW(scratch_.c_str()));
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.value));
    // A canary folder with a file inside the target, so that a deletion shows either way.
    std::wstring canary = c.folder;
    if (canary.back() != L'\\') canary += L'\\';
    canary += L"qv-canary-keep";
    ASSERT_TRUE(MakeFolder(canary));
    ASSERT_TRUE(WriteFile(canary + L"\\keep.txt"));
    ASSERT_TRUE(MakeFolder(dataDir_));
    SetUninstallValue(L"UninstallString", c.value);

    EXPECT_TRUE(RemoveInstallLocation());
    EXPECT_TRUE(Exists(canary + L"\\keep.txt"));
    EXPECT_FALSE(Exists(dataDir_)) << "the per-user data folder still goes";
    DeleteFileW((canary + L"\\keep.txt").c_str());
    RemoveDirectoryW(canary.c_str());
  }
  RemoveDirectoryW(unixCanary.c_str());
}

// ---- RemoveDisplayShortcut

TEST_F(ClientInstallation, RemoveDisplayShortcutDeletesTheRecordedFile) {
  StageFiles();
  SetUninstallValue(L"DisplayShortcut", shortcut_);
  EXPECT_TRUE(RemoveDisplayShortcut());
  EXPECT_FALSE(Exists(shortcut_));
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
}

TEST_F(ClientInstallation, RemoveDisplayShortcutWithoutValueOrFileDeletesNothing) {
  StageFiles();
  EXPECT_TRUE(RemoveDisplayShortcut());
  EXPECT_TRUE(Exists(shortcut_));
  SetUninstallValue(L"DisplayShortcut", scratch_ + L"\\missing.lnk");
  EXPECT_TRUE(RemoveDisplayShortcut());
  EXPECT_TRUE(Exists(shortcut_));
}

TEST_F(ClientInstallation, RemoveDisplayShortcutNeverDeletesAFolderOrASystemFile) {
  const std::wstring desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\Quorvex VPN.lnk"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\Quorvex VPN.lnk\\keep.txt"));
  ASSERT_TRUE(WriteFile(desktop + L"\\qv-keep.txt"));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring systemFile = std::wstring(windows) + L"\\qv-system-file.ini";
  ASSERT_TRUE(WriteFile(systemFile));
  ASSERT_TRUE(SetCurrentDirectoryW(scratch_.c_str()));
  const std::wstring values[] = {scratch_ + L"\\Quorvex VPN.lnk", scratch_ + L"\\Quorvex VPN.lnk\\",
                                 desktop, L"Quorvex VPN.lnk", systemFile, desktop + L"\\*.txt"};
  for (const std::wstring& value : values) {
    SetUninstallValue(L"DisplayShortcut", value);
    EXPECT_TRUE(RemoveDisplayShortcut()) << Narrow(value);
  }
  EXPECT_TRUE(Exists(scratch_ + L"\\Quorvex VPN.lnk\\keep.txt"));
  EXPECT_TRUE(Exists(desktop + L"\\qv-keep.txt"));
  EXPECT_TRUE(Exists(systemFile));
  RemoveTree(desktop + L"\\qv-keep.txt");
  RemoveTree(systemFile);
}

// ---- RemoveRegistryKeys

TEST_F(ClientInstallation, RemoveRegistryKeysDeletesAllThreeTrees) {
  const std::wstring uninstallSub = std::wstring(kUninstallKey) + L"\\Components";
  const std::wstring clientSub = std::wstring(kClientKey) + L"\\Settings";
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, uninstallSub.c_str(), L"Core", L"1"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, clientSub.c_str(), L"Mode", L"rule"));
  ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, clientSub.c_str(), L"Handler", L"x"));
  EXPECT_TRUE(RemoveRegistryKeys());
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
}

TEST_F(ClientInstallation, RemoveRegistryKeysReportsTheUninstallKeyAlone) {
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_TRUE(RemoveRegistryKeys()) << "no per-user or class key: still the uninstall key's result";

  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kClientKey, L"Mode", L"rule"));
  ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, kClientKey, L"Handler", L"x"));
  EXPECT_FALSE(RemoveRegistryKeys()) << "no uninstall key";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
}

}  // namespace
