// The registration-driven steps against the prefix's real registry and files: copies of the
// running program stand for the installed uninstaller, real shell links, links, files in use.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ClientFolders.h"
#include "app/RegistrySteps.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Puts a registry value back as it was (or removes it) when the object goes.
class SavedRegistryValue {
 public:
  SavedRegistryValue(HKEY root, const wchar_t* subkey, const wchar_t* name) : root_(root), subkey_(subkey), name_(name) {
    DWORD size = 0;
    if (RegGetValueW(root, subkey, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, nullptr, &size) == ERROR_SUCCESS) {
      data_.resize(size);
      had_ = RegGetValueW(root, subkey, name, RRF_RT_ANY | RRF_NOEXPAND, &type_, data_.data(), &size) == ERROR_SUCCESS;
      data_.resize(size);
    }
  }
  ~SavedRegistryValue() {
    if (had_) {
      RegSetKeyValueW(root_, subkey_, name_, type_, data_.data(), static_cast<DWORD>(data_.size()));
    } else {
      RegDeleteKeyValueW(root_, subkey_, name_);
    }
  }
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

 private:
  HKEY root_;
  const wchar_t* subkey_;
  const wchar_t* name_;
  DWORD type_ = REG_NONE;
  std::vector<BYTE> data_;
  bool had_ = false;
};

// Finds the installation and removes it at once.
InstallFolderOutcome LocateAndRemove() {
  ClientFolders client = LocateClientFolders(RunningAccount());
  return RemoveInstallLocation(client);
}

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
    ClearPendingDeletions();
    ASSERT_TRUE(MakeFolder(scratch_));
  }
  void TearDown() override {
    SetCurrentDirectoryW(L"C:\\");
    for (const std::wstring& link : links_) RemoveUnixSymlink(link);
    Clean();
    ClearPendingDeletions();
  }
  bool Link(const std::wstring& link, const std::string& relativeTarget) {
    links_.push_back(link);
    return MakeUnixSymlink(link, relativeTarget);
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
    RemoveStandInUser();
  }

  // The installer's files: the uninstaller is a copy of the running program (as the copy the
  // uninstall runs from is one of the installed uninstaller); the shortcut links into the folder.
  void StageFiles() {
    ASSERT_TRUE(MakeFolder(installDir_ + L"\\bin"));
    ASSERT_TRUE(CopyRunningExe(installDir_ + L"\\uninstall.exe"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\Quorvex.exe"));
    ASSERT_TRUE(WriteFile(installDir_ + L"\\bin\\core.dll"));
    ASSERT_TRUE(MakeFolder(dataDir_ + L"\\logs"));
    ASSERT_TRUE(WriteFile(dataDir_ + L"\\config.json"));
    ASSERT_TRUE(MakeShellLink(shortcut_, installDir_ + L"\\Quorvex.exe"));
  }

  void SetUninstallValue(const wchar_t* name, const std::wstring& value) {
    ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, name, value));
  }

  std::wstring programFiles_, installDir_, dataDir_, shortcut_, scratch_;
  std::vector<std::wstring> links_;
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

// Where a value was met: present or not (a value too long to read is still there), and in
// which view.
TEST_F(ClientInstallation, ReadRegValueSaysWhetherAndWhereTheValueWasMet) {
  RegValueOrigin origin;
  std::wstring text;
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text, &origin));
  EXPECT_FALSE(origin.present) << "no key";
  SetUninstallValue(L"Other", L"x");
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text, &origin));
  EXPECT_FALSE(origin.present) << "no value";
  SetUninstallValue(L"UninstallString", std::wstring(6000, L'u'));
  EXPECT_FALSE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text, &origin));
  EXPECT_TRUE(origin.present) << "too long to read, but there";
  EXPECT_EQ(0u, origin.view);
  SetUninstallValue(L"UninstallString", L"C:\\Q\\u.exe");
  EXPECT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text, &origin));
  EXPECT_TRUE(origin.present);
  EXPECT_EQ(0u, origin.view);
}

// Values read through the 64-bit view: the registration goes there too, not only in the
// default view.
TEST_F(ClientInstallation, RegistrationReadThroughThe64BitViewIsDeletedThere) {
#ifdef _WIN64
  GTEST_SKIP() << "a 64-bit process has one registry view; only a 32-bit process under WoW64 "
                  "reads the registration through the other view";
#endif
  ASSERT_TRUE(IsWow64()) << "the shipped 32-bit build runs under WoW64 in the 64-bit test prefix";
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Other", L"x", KEY_WOW64_32KEY));
  const std::wstring sub = std::wstring(kUninstallKey) + L"\\Components";
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"C:\\Q\\u.exe", KEY_WOW64_64KEY));
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, sub.c_str(), L"Core", L"1", KEY_WOW64_64KEY));
  RegValueOrigin origin;
  std::wstring text;
  ASSERT_TRUE(ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, text, &origin));
  EXPECT_TRUE(origin.present);
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), origin.view);

  // Kept: in neither view does it go.
  EXPECT_FALSE(RemoveRegistryKeys(RunningAccount(), true, origin.view));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY));

  EXPECT_TRUE(RemoveRegistryKeys(RunningAccount(), false, origin.view));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY)) << "left in the view it was read from";
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                        KEY_WOW64_64KEY));

  // The worker's way: the view comes from LocateClientFolders.
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"Other", L"x", KEY_WOW64_32KEY));
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"C:\\Q\\u.exe", KEY_WOW64_64KEY));
  const ClientFolders client = LocateClientFolders(RunningAccount());
  EXPECT_TRUE(client.uninstallStringPresent);
  EXPECT_EQ(static_cast<REGSAM>(KEY_WOW64_64KEY), client.uninstallKeyView);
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

// "UninstallString" is a command line: the program's path, then perhaps arguments.
TEST(PathText, CommandProgramPathTakesTheProgramOfACommandLine) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"\"C:\\Program Files\\Quorvex VPN\\uninstall.exe\" /S", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"\"C:\\Program Files\\Quorvex VPN\\uninstall.exe\"", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"  \"C:\\Q\\u.exe\"\t/S", L"C:\\Q\\u.exe"},
      // Unquoted: up to and including the ".exe" that ends the path.
      {L"C:\\Program Files\\Quorvex VPN\\uninstall.exe /S", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"C:\\Program Files\\Quorvex VPN\\uninstall.exe", L"C:\\Program Files\\Quorvex VPN\\uninstall.exe"},
      {L"C:\\Program Files\\Quorvex VPN\\UNINSTALL.EXE\t/S /D=x", L"C:\\Program Files\\Quorvex VPN\\UNINSTALL.EXE"},
      {L"C:\\my.exe.d\\tools.exe\\uninstall.exe /S", L"C:\\my.exe.d\\tools.exe\\uninstall.exe"},
      {L" C:\\Q\\uninstall.exe ", L"C:\\Q\\uninstall.exe"},
      // Without ".exe": the whole value, as a path.
      {L"C:\\Q\\uninstall ", L"C:\\Q\\uninstall"},
      // A quote left open, or more than white space after the closing one: no program.
      {L"\"C:\\unterminated\\uninstall.exe", L""},
      {L"\"C:\\Q\\u\".exe", L""},
      {L"\"\"", L""},
      {L"   ", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandProgramPath(c.in), c.out) << Narrow(c.in);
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

// ---- LocateClientFolders

TEST_F(ClientInstallation, LocateClientFoldersFindsTheFolderOfThisUninstaller) {
  StageFiles();
  SetUninstallValue(L"UninstallString", L"\"" + installDir_ + L"\\uninstall.exe\" /S");
  // (The short name is read first: Wine's lookup opens the folder without delete sharing, which
  // the held folder refuses.)
  wchar_t shortName[MAX_PATH] = {};
  ASSERT_GT(GetShortPathNameW((installDir_ + L"\\uninstall.exe").c_str(), shortName, MAX_PATH), 0u);
  ClientFolders client = LocateClientFolders(RunningAccount());
  EXPECT_TRUE(client.installNamed);
  EXPECT_EQ(client.install, NormalizedLongPath(installDir_));
  EXPECT_EQ(client.data, NormalizedLongPath(dataDir_));
  EXPECT_TRUE(client.installFolder.Held());
  EXPECT_TRUE(client.dataFolder.Held());
  // Held without delete sharing: the folder can be neither deleted nor renamed meanwhile.
  EXPECT_FALSE(MoveFileW(installDir_.c_str(), (installDir_ + L"-moved").c_str()));
  EXPECT_FALSE(MoveFileW(dataDir_.c_str(), (dataDir_ + L"-moved").c_str()));
  client = ClientFolders();
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe")) << "letting go deletes nothing";

  // Named in its 8.3 form: judged and kept in the long form, the short one remembered.
  SetUninstallValue(L"UninstallString", shortName);
  client = LocateClientFolders(RunningAccount());
  EXPECT_TRUE(client.installNamed) << Narrow(shortName);
  EXPECT_EQ(client.install, NormalizedLongPath(installDir_));
  EXPECT_FALSE(client.installShort.empty());
  EXPECT_TRUE(IsInsideInstallFolder(client, client.installShort + L"\\Quorvex.exe"));
}

// Written unquoted with arguments, as some installers do: still this uninstaller.
TEST_F(ClientInstallation, LocateClientFoldersReadsAnUnquotedCommandWithArguments) {
  StageFiles();
  for (const std::wstring& value : {installDir_ + L"\\uninstall.exe /S", installDir_ + L"\\uninstall.exe",
                                    L"  " + installDir_ + L"\\UNINSTALL.EXE\t/S /D=" + installDir_}) {
    SetUninstallValue(L"UninstallString", value);
    const ClientFolders client = LocateClientFolders(RunningAccount());
    EXPECT_TRUE(client.installNamed) << Narrow(value);
    EXPECT_TRUE(client.uninstallStringPresent) << Narrow(value);
    EXPECT_EQ(client.install, NormalizedLongPath(installDir_)) << Narrow(value);
  }
  DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey);
  EXPECT_FALSE(LocateClientFolders(RunningAccount()).uninstallStringPresent);
}

// A value that names anything but a copy of the running uninstaller names no installation.
TEST_F(ClientInstallation, LocateClientFoldersRefusesWhatIsNotThisUninstaller) {
  StageFiles();
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\other"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\other\\uninstall.exe", "another program"));
  ASSERT_TRUE(CopyRunningExe(scratch_ + L"\\other\\longer.exe"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\other\\longer.exe.txt"));
  ASSERT_TRUE(SetCurrentDirectoryW(installDir_.c_str()));
  const std::wstring values[] = {
      scratch_ + L"\\other\\uninstall.exe",  // same name, other contents
      scratch_ + L"\\other\\missing.exe",
      installDir_,  // a folder
      installDir_ + L"\\",
      L"uninstall.exe",  // relative, though the working folder holds a copy
      L"\\\\?\\unix\\tmp\\uninstall.exe",
      L"",
  };
  for (const std::wstring& value : values) {
    SetUninstallValue(L"UninstallString", value);
    const ClientFolders client = LocateClientFolders(RunningAccount());
    EXPECT_FALSE(client.installNamed) << Narrow(value);
    EXPECT_TRUE(client.uninstallStringPresent) << Narrow(value);
    EXPECT_TRUE(client.install.empty()) << Narrow(value);
    EXPECT_FALSE(client.data.empty()) << "the data folder is known all the same";
  }
  DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey);
  EXPECT_FALSE(LocateClientFolders(RunningAccount()).installNamed);
}

TEST(FileContents, SameFileContentsComparesEveryByte) {
  const std::wstring folder = L"C:\\qv-same-contents";
  RemoveTree(folder);
  ASSERT_TRUE(MakeFolder(folder));
  std::string big(200 * 1024, 'a');
  ASSERT_TRUE(WriteFile(folder + L"\\a", big));
  ASSERT_TRUE(WriteFile(folder + L"\\b", big));
  big[150 * 1024] = 'b';  // a difference past the first chunk
  ASSERT_TRUE(WriteFile(folder + L"\\c", big));
  ASSERT_TRUE(WriteFile(folder + L"\\d", big + "x"));
  EXPECT_TRUE(SameFileContents(folder + L"\\a", folder + L"\\b"));
  EXPECT_FALSE(SameFileContents(folder + L"\\a", folder + L"\\c"));
  EXPECT_FALSE(SameFileContents(folder + L"\\c", folder + L"\\d"));
  EXPECT_FALSE(SameFileContents(folder + L"\\a", folder + L"\\missing"));
  EXPECT_FALSE(SameFileContents(folder + L"\\a", folder));
  RemoveTree(folder);
}

// ---- RemoveInstallLocation

TEST_F(ClientInstallation, RemoveInstallLocationDeletesInstallAndDataFolders) {
  StageFiles();
  ASSERT_TRUE(WriteFile(programFiles_ + L"\\qv-sibling.txt"));
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::Cleared);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(dataDir_));
  EXPECT_TRUE(Exists(programFiles_ + L"\\qv-sibling.txt"));
  EXPECT_TRUE(Exists(shortcut_)) << "the shortcut is the next step's";
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
  RemoveTree(programFiles_ + L"\\qv-sibling.txt");
}

TEST_F(ClientInstallation, RemoveInstallLocationUsesThePathInsideQuotes) {
  StageFiles();
  SetUninstallValue(L"UninstallString", L"\"" + installDir_ + L"\\uninstall.exe\" /S /lang=en");
  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::Cleared);
  EXPECT_FALSE(Exists(installDir_));
  EXPECT_FALSE(Exists(dataDir_));
}

TEST_F(ClientInstallation, RemoveInstallLocationSucceedsWithoutDataFolder) {
  StageFiles();
  RemoveTree(dataDir_);
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::Cleared);
  EXPECT_FALSE(Exists(installDir_));
}

// A missing value, or one naming a file that is not this uninstaller (a damaged or tampered
// registration): nothing is deleted, not even the per-user data folder, whichever folder it
// points at.
TEST_F(ClientInstallation, RemoveInstallLocationDeletesNothingUnlessNamedThisUninstaller) {
  StageFiles();
  const std::wstring programData = FolderPath(CSIDL_COMMON_APPDATA) + L"\\Microsoft";
  const std::wstring commonFiles = FolderPath(CSIDL_PROGRAM_FILES_COMMON);
  ASSERT_FALSE(commonFiles.empty());
  struct Case {
    std::wstring folder;  // where the value points
    std::wstring value;
    bool foreignFile;  // a file of another program lies where the value points
  };
  const Case cases[] = {
      {programData, programData + L"\\uninstall.exe", true},
      {programData, programData + L"\\uninstall.exe", false},
      {commonFiles, commonFiles + L"\\uninstall.exe", true},
      {installDir_, installDir_ + L"\\Quorvex.exe", false},  // a client file, but not the uninstaller
      {scratch_ + L"\\relative", L"relative\\uninstall.exe", true},
  };
  ASSERT_TRUE(SetCurrentDirectoryW(scratch_.c_str()));
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.value));
    const std::wstring canary = c.folder + L"\\qv-canary-keep";
    ASSERT_TRUE(MakeFolder(canary));
    ASSERT_TRUE(WriteFile(canary + L"\\keep.txt"));
    if (c.foreignFile) {
      ASSERT_TRUE(WriteFile(c.folder + L"\\uninstall.exe", "another program's uninstaller"));
    }
    SetUninstallValue(L"UninstallString", c.value);

    EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::NotNamed);
    EXPECT_TRUE(Exists(canary + L"\\keep.txt"));
    EXPECT_TRUE(Exists(dataDir_ + L"\\config.json"));
    EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
    if (c.foreignFile) DeleteFileW((c.folder + L"\\uninstall.exe").c_str());
    RemoveTree(canary);
  }
  DeleteKey(HKEY_LOCAL_MACHINE, kUninstallKey);
  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::NotNamed);
  EXPECT_TRUE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(dataDir_ + L"\\config.json"));
}

// A copy of this uninstaller inside a system or user folder: the registration names it, but the
// guard keeps the folder with everything in it. The per-user data folder still goes, and the
// folder counts as one that stayed.
TEST_F(ClientInstallation, RemoveInstallLocationLeavesProtectedFoldersAlone) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);

  // The folder the value leads to, the value, and the file it names (where the copy goes).
  struct Case {
    std::wstring folder;
    std::wstring value;
    std::wstring file;
  };
  std::vector<Case> cases = {
      {L"C:\\", L"C:\\uninstall.exe", L"C:\\uninstall.exe"},
      {L"C:\\", L"C:\\Quorvex VPN\\..\\uninstall.exe", L"C:\\uninstall.exe"},
      {programFiles_, programFiles_ + L"\\uninstall.exe", programFiles_ + L"\\uninstall.exe"},
      {programFiles_, L"\"" + programFiles_ + L"\\uninstall.exe\" /S", programFiles_ + L"\\uninstall.exe"},
      {windows, std::wstring(windows) + L"\\x.exe", std::wstring(windows) + L"\\x.exe"},
      {std::wstring(windows) + L"\\system32", std::wstring(windows) + L"\\system32\\x.exe",
       std::wstring(windows) + L"\\system32\\x.exe"},
      {FolderPath(CSIDL_APPDATA), FolderPath(CSIDL_APPDATA) + L"\\uninstall.exe",
       FolderPath(CSIDL_APPDATA) + L"\\uninstall.exe"},
      {FolderPath(CSIDL_PROFILE), FolderPath(CSIDL_PROFILE) + L"/uninstall.exe",
       FolderPath(CSIDL_PROFILE) + L"\\uninstall.exe"},
      {FolderPath(CSIDL_DESKTOPDIRECTORY), FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\.\\uninstall.exe",
       FolderPath(CSIDL_DESKTOPDIRECTORY) + L"\\uninstall.exe"},
      {FolderPath(CSIDL_STARTMENU), FolderPath(CSIDL_STARTMENU) + L"\\Programs\\..\\uninstall.exe",
       FolderPath(CSIDL_STARTMENU) + L"\\uninstall.exe"},
      {temp, std::wstring(temp) + L"uninstall.exe", std::wstring(temp) + L"uninstall.exe"},
  };
  // An 8.3 name may stand for a protected folder.
  wchar_t shortName[MAX_PATH] = {};
  if (GetShortPathNameW(programFiles_.c_str(), shortName, MAX_PATH) > 0 && programFiles_ != shortName) {
    cases.push_back({programFiles_, std::wstring(shortName) + L"\\uninstall.exe", programFiles_ + L"\\uninstall.exe"});
  } else {
    std::printf("[ note     ] no short name for %s: that case is not run\n", Narrow(programFiles_).c_str());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.value));
    // A canary folder with a file inside the target, so that a deletion shows either way.
    std::wstring canary = c.folder;
    if (canary.back() != L'\\') canary += L'\\';
    canary += L"qv-canary-keep";
    ASSERT_TRUE(MakeFolder(canary));
    ASSERT_TRUE(WriteFile(canary + L"\\keep.txt"));
    ASSERT_TRUE(CopyRunningExe(c.file));
    ASSERT_TRUE(MakeFolder(dataDir_));
    SetUninstallValue(L"UninstallString", c.value);

    ClientFolders client = LocateClientFolders(RunningAccount());
    EXPECT_TRUE(client.installNamed);
    EXPECT_TRUE(client.install.empty()) << "the guard refuses " << Narrow(client.install);
    EXPECT_EQ(RemoveInstallLocation(client), InstallFolderOutcome::Stayed);
    EXPECT_TRUE(Exists(canary + L"\\keep.txt"));
    EXPECT_TRUE(Exists(c.file));
    EXPECT_FALSE(Exists(dataDir_)) << "the per-user data folder still goes";
    DeleteFileW(c.file.c_str());
    DeleteFileW((canary + L"\\keep.txt").c_str());
    RemoveDirectoryW(canary.c_str());
  }
}

// A relative link target from `folder` (on drive C) to `fromDriveRoot` (a path below C:\).
std::string FromFolderToDrivePath(const std::wstring& folder, const std::string& fromDriveRoot) {
  std::string up;
  for (size_t i = 3; i < folder.size(); ++i) {
    if (folder[i] == L'\\') up += "../";
  }
  return up + "../" + fromDriveRoot;
}

// Links inside the installation folder are removed as links, or (where the platform cannot) left
// where they are: the folders they point to keep every file.
TEST_F(ClientInstallation, RemoveInstallLocationNeverFollowsLinks) {
  StageFiles();
  const std::wstring outside = scratch_ + L"\\VPN profiles";
  ASSERT_TRUE(MakeFolder(outside));
  ASSERT_TRUE(WriteFile(outside + L"\\work.conf", "the user's own profile"));
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\empty"));
  const std::string profiles = "qv-registry-steps/VPN profiles";
  ASSERT_TRUE(Link(installDir_ + L"\\profiles", FromFolderToDrivePath(installDir_, profiles)));
  ASSERT_TRUE(
      Link(installDir_ + L"\\bin\\cache", FromFolderToDrivePath(installDir_ + L"\\bin", "qv-registry-steps/empty")));
  ASSERT_TRUE(Link(dataDir_ + L"\\backup", FromFolderToDrivePath(dataDir_, profiles)));
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");

  // Wine opens a link's target where Windows would open the link: the links stay, and with them
  // the folders holding them, never scheduled (the restart would follow them).
  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::Stayed);
  EXPECT_TRUE(Exists(outside + L"\\work.conf"));
  EXPECT_TRUE(Exists(scratch_ + L"\\empty"));
  EXPECT_FALSE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_FALSE(Exists(installDir_ + L"\\bin\\core.dll"));
  EXPECT_FALSE(Exists(dataDir_ + L"\\config.json"));
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
}

// A program that is not the client's holds a file of the installation open. Wine shows every
// prefix folder as owned by the user (as a folder a standard user's program may change): the
// files stay where they are, nothing is scheduled, and the step says the folders stayed.
TEST_F(ClientInstallation, RemoveInstallLocationLeavesFilesInUseUnscheduledBelowFoldersOthersMayChange) {
  StageFiles();
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\tools"));
  const std::wstring held = installDir_ + L"\\bin\\core.dll";
  const std::wstring heldData = dataDir_ + L"\\logs\\core.log";
  ClientProcess viewer(scratch_ + L"\\tools\\viewer.exe", 120, held);
  ClientProcess tail(scratch_ + L"\\tools\\tail.exe", 120, heldData);
  ASSERT_TRUE(viewer.WaitUntilHolding(held, 10000));
  ASSERT_TRUE(tail.WaitUntilHolding(heldData, 10000));
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");

  EXPECT_EQ(LocateAndRemove(), InstallFolderOutcome::Stayed);
  EXPECT_FALSE(Exists(installDir_ + L"\\uninstall.exe"));
  EXPECT_FALSE(Exists(dataDir_ + L"\\config.json"));
  EXPECT_TRUE(Exists(held));
  EXPECT_TRUE(Exists(heldData));
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
  EXPECT_TRUE(viewer.Running());
  EXPECT_TRUE(tail.Running());
}

// The installation folder was proven, then (while the core is asked and processes end) a program
// replaces a folder above it with a link to a folder of its choosing: nothing there or in the
// moved folder is deleted, and the step says the folder stayed.
TEST_F(ClientInstallation, RemoveInstallLocationTouchesNothingWhenAFolderAboveWasReplacedByALink) {
  StageFiles();
  const std::wstring apps = scratch_ + L"\\apps";
  const std::wstring install = apps + L"\\Quorvex VPN";
  const std::wstring victim = scratch_ + L"\\victim\\Quorvex VPN";
  ASSERT_TRUE(MakeFolder(install));
  ASSERT_TRUE(CopyRunningExe(install + L"\\uninstall.exe"));
  ASSERT_TRUE(WriteFile(install + L"\\Quorvex.exe"));
  ASSERT_TRUE(MakeFolder(victim));
  ASSERT_TRUE(WriteFile(victim + L"\\keep.txt", "the victim's"));
  ASSERT_TRUE(CopyRunningExe(victim + L"\\uninstall.exe"));
  SetUninstallValue(L"UninstallString", install + L"\\uninstall.exe");

  ClientFolders client = LocateClientFolders(RunningAccount());
  ASSERT_EQ(client.install, install);
  ASSERT_TRUE(client.installFolder.Held());
  links_.push_back(apps);
  ASSERT_TRUE(ReplaceWithUnixSymlink(apps, scratch_ + L"\\apps-moved", "victim"));
  ASSERT_TRUE(Exists(install + L"\\keep.txt")) << "the path leads to the victim now";

  EXPECT_EQ(RemoveInstallLocation(client), InstallFolderOutcome::Stayed);
  EXPECT_TRUE(Exists(victim + L"\\keep.txt"));
  EXPECT_TRUE(Exists(victim + L"\\uninstall.exe"));
  EXPECT_TRUE(Exists(scratch_ + L"\\apps-moved\\Quorvex VPN\\Quorvex.exe"));
  EXPECT_FALSE(Exists(dataDir_)) << "the data folder is the client's all the same";
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
}

// The installation folder found through a link on its path is not the client's: the folder the
// link leads to keeps every file.
TEST_F(ClientInstallation, AnInstallationFolderReachedThroughALinkIsNotTheClients) {
  const std::wstring real = scratch_ + L"\\real\\Quorvex VPN";
  ASSERT_TRUE(MakeFolder(real));
  ASSERT_TRUE(CopyRunningExe(real + L"\\uninstall.exe"));
  ASSERT_TRUE(WriteFile(real + L"\\keep.txt"));
  ASSERT_TRUE(Link(scratch_ + L"\\apps", "real"));
  SetUninstallValue(L"UninstallString", scratch_ + L"\\apps\\Quorvex VPN\\uninstall.exe");

  ClientFolders client = LocateClientFolders(RunningAccount());
  EXPECT_TRUE(client.installNamed);
  EXPECT_TRUE(client.install.empty());
  EXPECT_EQ(RemoveInstallLocation(client), InstallFolderOutcome::Stayed);
  EXPECT_TRUE(Exists(real + L"\\keep.txt"));
  EXPECT_TRUE(Exists(real + L"\\uninstall.exe"));
}

// A program of the user points "AppData" at a folder of its own whose path leads, through a
// link, into a folder it wants deleted: the per-user data folder is not at its own real path, so
// nothing in it is touched and the step says so.
TEST_F(ClientInstallation, ADataFolderReachedThroughALinkIsNotTheClients) {
  StageFiles();
  const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  SavedRegistryValue appData(HKEY_CURRENT_USER, kShellFolders, L"AppData");
  const std::wstring victim = scratch_ + L"\\victim\\Roaming\\Quorvex";
  ASSERT_TRUE(MakeFolder(victim));
  ASSERT_TRUE(WriteFile(victim + L"\\keep.txt", "the victim's"));
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\mine"));
  ASSERT_TRUE(Link(scratch_ + L"\\mine\\profile", "../victim"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kShellFolders, L"AppData", scratch_ + L"\\mine\\profile\\Roaming"));
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");

  ClientFolders client = LocateClientFolders(RunningAccount());
  const bool redirected = client.data == scratch_ + L"\\mine\\profile\\Roaming\\Quorvex";
  const InstallFolderOutcome outcome = RemoveInstallLocation(client);
  ASSERT_TRUE(redirected) << "the folder lookup follows the value: " << Narrow(client.data);
  EXPECT_EQ(client.dataFolder.GetState(), HeldFolder::State::Refused);
  EXPECT_EQ(outcome, InstallFolderOutcome::Stayed);
  EXPECT_TRUE(Exists(victim + L"\\keep.txt"));
  EXPECT_FALSE(Exists(installDir_)) << "the installation folder is the client's all the same";
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
}

// The data folder of another user than the running account (whose profile is theirs to change)
// is proven the client's the same way: it goes when it is a folder at its own real path, and a
// link put in its place leads nowhere. The running account's own data folder is not touched.
TEST_F(ClientInstallation, AnotherUsersDataFolderGoesOnlyAtItsOwnRealPath) {
  const std::wstring roaming = std::wstring(kStandInProfile) + L"\\AppData\\Roaming";
  const std::wstring victim = scratch_ + L"\\victim";
  ASSERT_TRUE(MakeFolder(victim));
  ASSERT_TRUE(WriteFile(victim + L"\\keep.txt", "the victim's"));
  const struct {
    const char* name;
    bool link;
    HeldFolder::State state;
    InstallFolderOutcome outcome;
  } cases[] = {
      {"a folder", false, HeldFolder::State::Held, InstallFolderOutcome::Cleared},
      {"a link", true, HeldFolder::State::Refused, InstallFolderOutcome::Stayed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StageFiles();
    SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
    const InteractiveUser user = StandInUser();
    ASSERT_TRUE(MakeFolder(roaming));
    if (c.link) {
      ASSERT_TRUE(Link(roaming + L"\\Quorvex", "../../../../qv-registry-steps/victim"));
    } else {
      ASSERT_TRUE(MakeFolder(roaming + L"\\Quorvex\\logs"));
      ASSERT_TRUE(WriteFile(roaming + L"\\Quorvex\\config.json"));
    }

    ClientFolders client = LocateClientFolders(user);
    EXPECT_EQ(client.data, roaming + L"\\Quorvex");
    EXPECT_EQ(client.dataFolder.GetState(), c.state);
    EXPECT_EQ(RemoveInstallLocation(client), c.outcome);
    EXPECT_FALSE(Exists(installDir_));
    EXPECT_TRUE(Exists(victim + L"\\keep.txt"));
    EXPECT_TRUE(Exists(dataDir_ + L"\\config.json")) << "the running account's data folder";
    if (!c.link) {
      EXPECT_FALSE(Exists(roaming + L"\\Quorvex"));
    }
    for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
  }
}

// ---- RemoveDisplayShortcut

// The recorded shortcut goes only when it is a shell link into the installation folder; the
// folder may already be gone.
TEST_F(ClientInstallation, RemoveDisplayShortcutDeletesOnlyALinkIntoTheInstallation) {
  StageFiles();
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  const ClientFolders client = LocateClientFolders(RunningAccount());
  ASSERT_FALSE(client.install.empty());
  const std::wstring desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  const std::wstring documents = FolderPath(CSIDL_PERSONAL);
  ASSERT_TRUE(MakeFolder(documents));

  struct Case {
    std::wstring path;
    bool deleted;
  };
  const std::wstring elsewhereLink = desktop + L"\\qv-Other App.lnk";
  const std::wstring report = documents + L"\\qv-report.docx";
  const std::wstring textLink = desktop + L"\\qv-text.lnk";
  const std::wstring linkToData = desktop + L"\\qv-data.lnk";
  const std::wstring linkToFolder = desktop + L"\\qv-folder.lnk";
  const std::wstring reportLink = documents + L"\\qv-report.docx.lnk";
  ASSERT_TRUE(MakeShellLink(elsewhereLink, L"C:\\Program Files\\Other App\\other.exe"));
  ASSERT_TRUE(WriteFile(report, "the user's document"));
  ASSERT_TRUE(WriteFile(textLink, "not a shell link"));
  ASSERT_TRUE(MakeShellLink(linkToData, dataDir_ + L"\\config.json"));
  ASSERT_TRUE(MakeShellLink(linkToFolder, installDir_));
  ASSERT_TRUE(MakeShellLink(reportLink, installDir_ + L"\\Quorvex.exe"));
  const Case cases[] = {
      {report, false},         // a user's document
      {elsewhereLink, false},  // a link to another program
      {textLink, false},       // named .lnk, but no shell link
      {linkToData, false},     // into the data folder, not the installation
      {linkToFolder, false},   // the folder itself, not inside it
      {reportLink, true},
  };
  for (const Case& c : cases) {
    SetUninstallValue(L"DisplayShortcut", c.path);
    EXPECT_TRUE(RemoveDisplayShortcut(client));
    EXPECT_NE(Exists(c.path), c.deleted) << Narrow(c.path);
  }

  // The usual case, with the installation folder already removed: the link is not resolved.
  RemoveTree(installDir_);
  SetUninstallValue(L"DisplayShortcut", shortcut_);
  EXPECT_TRUE(RemoveDisplayShortcut(client));
  EXPECT_FALSE(Exists(shortcut_));

  for (const std::wstring& path : {elsewhereLink, report, textLink, linkToData, linkToFolder}) RemoveTree(path);
}

TEST_F(ClientInstallation, RemoveDisplayShortcutWithoutValueOrInstallationDeletesNothing) {
  StageFiles();
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  const ClientFolders client = LocateClientFolders(RunningAccount());
  EXPECT_TRUE(RemoveDisplayShortcut(client));
  EXPECT_TRUE(Exists(shortcut_));
  SetUninstallValue(L"DisplayShortcut", scratch_ + L"\\missing.lnk");
  EXPECT_TRUE(RemoveDisplayShortcut(client));
  EXPECT_TRUE(Exists(shortcut_));
  // A shortcut into a folder that no registration proves to be the client's.
  SetUninstallValue(L"DisplayShortcut", shortcut_);
  EXPECT_TRUE(RemoveDisplayShortcut(ClientFolders{}));
  EXPECT_TRUE(Exists(shortcut_));
}

TEST_F(ClientInstallation, RemoveDisplayShortcutNeverDeletesAFolderOrASystemFile) {
  StageFiles();
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  const ClientFolders client = LocateClientFolders(RunningAccount());
  const std::wstring desktop = FolderPath(CSIDL_DESKTOPDIRECTORY);
  ASSERT_TRUE(MakeFolder(scratch_ + L"\\Quorvex VPN.lnk"));
  ASSERT_TRUE(WriteFile(scratch_ + L"\\Quorvex VPN.lnk\\keep.txt"));
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring systemLink = std::wstring(windows) + L"\\qv-system.lnk";
  ASSERT_TRUE(MakeShellLink(systemLink, installDir_ + L"\\Quorvex.exe"));
  ASSERT_TRUE(SetCurrentDirectoryW(desktop.c_str()));
  const std::wstring values[] = {scratch_ + L"\\Quorvex VPN.lnk", scratch_ + L"\\Quorvex VPN.lnk\\",
                                 desktop, L"Quorvex VPN.lnk", systemLink, desktop + L"\\*.lnk"};
  for (const std::wstring& value : values) {
    SetUninstallValue(L"DisplayShortcut", value);
    EXPECT_TRUE(RemoveDisplayShortcut(client)) << Narrow(value);
  }
  EXPECT_TRUE(Exists(scratch_ + L"\\Quorvex VPN.lnk\\keep.txt"));
  EXPECT_TRUE(Exists(shortcut_));
  EXPECT_TRUE(Exists(systemLink));
  RemoveTree(systemLink);
}

// The recorded shortcut reached through a link (a folder on its path, or the name itself): the
// shortcut file the link leads to stays.
TEST_F(ClientInstallation, RemoveDisplayShortcutNeverFollowsALink) {
  StageFiles();
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  const std::wstring real = scratch_ + L"\\real";
  ASSERT_TRUE(MakeFolder(real));
  ASSERT_TRUE(MakeShellLink(real + L"\\Quorvex VPN.lnk", installDir_ + L"\\Quorvex.exe"));
  ASSERT_TRUE(Link(scratch_ + L"\\desk", "real"));
  ASSERT_TRUE(Link(scratch_ + L"\\Quorvex VPN.lnk", "real/Quorvex VPN.lnk"));
  const ClientFolders client = LocateClientFolders(RunningAccount());
  ASSERT_FALSE(client.install.empty());
  for (const std::wstring& value : {scratch_ + L"\\desk\\Quorvex VPN.lnk", scratch_ + L"\\Quorvex VPN.lnk"}) {
    SetUninstallValue(L"DisplayShortcut", value);
    EXPECT_TRUE(RemoveDisplayShortcut(client));
    EXPECT_TRUE(Exists(real + L"\\Quorvex VPN.lnk")) << Narrow(value);
  }
}

// ---- RemoveRegistryKeys

TEST_F(ClientInstallation, RemoveRegistryKeysDeletesAllThreeTrees) {
  const std::wstring uninstallSub = std::wstring(kUninstallKey) + L"\\Components";
  const std::wstring clientSub = std::wstring(kClientKey) + L"\\Settings";
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  ASSERT_TRUE(SetString(HKEY_LOCAL_MACHINE, uninstallSub.c_str(), L"Core", L"1"));
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, clientSub.c_str(), L"Mode", L"rule"));
  ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, clientSub.c_str(), L"Handler", L"x"));
  EXPECT_TRUE(RemoveRegistryKeys(RunningAccount()));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
}

// The installation folder stayed: the registration stays for a retry, the rest goes.
TEST_F(ClientInstallation, RemoveRegistryKeysCanKeepTheUninstallKey) {
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kClientKey, L"Mode", L"rule"));
  ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, kClientKey, L"Handler", L"x"));
  EXPECT_FALSE(RemoveRegistryKeys(RunningAccount(), true));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
}

TEST_F(ClientInstallation, RemoveRegistryKeysReportsTheUninstallKeyAlone) {
  SetUninstallValue(L"UninstallString", installDir_ + L"\\uninstall.exe");
  EXPECT_TRUE(RemoveRegistryKeys(RunningAccount())) << "no per-user or class key: still the uninstall key's result";

  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kClientKey, L"Mode", L"rule"));
  ASSERT_TRUE(SetString(HKEY_CLASSES_ROOT, kClientKey, L"Handler", L"x"));
  EXPECT_FALSE(RemoveRegistryKeys(RunningAccount())) << "no uninstall key";
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kClientKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClientKey));
}

}  // namespace
