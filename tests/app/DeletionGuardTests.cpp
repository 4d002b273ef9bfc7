// The decision that keeps the uninstall from deleting drive roots, system and user folders, and
// anything outside the local drives, taken on a fixed list of protected folders.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DeletionGuard.h"
#include "tests/app/EngineFixtures.h"

namespace {

// Keeps only the low byte of each wide character. It only labels failing expectations.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Built once on first use and shared by every test. The cases below expect WholeTree to refuse a
// folder and everything beneath it. Itself refuses only the folder, so a new child of Program
// Files is deletable. ItselfAndChildren also refuses direct children, for example any profile
// under the users folder. The Temp entry ends in a separator, yet plain "...\\Temp" must still be
// refused.
const std::vector<ProtectedFolder>& SampleFolders() {
  static const std::vector<ProtectedFolder> folders = {
      {L"C:\\Windows", ProtectedScope::WholeTree},
      {L"C:\\Windows\\system32", ProtectedScope::WholeTree},
      {L"C:\\Program Files", ProtectedScope::Itself},
      {L"C:\\Program Files (x86)", ProtectedScope::Itself},
      {L"C:\\Program Files\\Common Files", ProtectedScope::Itself},
      {L"C:\\Program Files (x86)\\Common Files", ProtectedScope::Itself},
      {L"C:\\ProgramData", ProtectedScope::Itself},
      {L"C:\\Users", ProtectedScope::ItselfAndChildren},
      {L"C:\\Users\\ann", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData\\Roaming", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData\\Local", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\Desktop", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\Documents", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", ProtectedScope::Itself},
      {L"C:\\Users\\ann\\AppData\\Local\\Temp\\", ProtectedScope::Itself},
      {L"", ProtectedScope::WholeTree},                 // a lookup that failed
      {L"\\\\?\\unix\\", ProtectedScope::WholeTree},  // not a local path: ignored
  };
  return folders;
}

// Pairs a path with the expected verdict. It is reused for files.
struct FolderCase {
  const wchar_t* path;
  bool deletable;
};

TEST(DeletionGuard, DecidesFoldersAgainstTheProtectedList) {
  // Paths are normalized before matching. For example, "C:\\Windows. .\\Fonts\\" loses its
  // trailing dots and spaces to become C:\Windows\Fonts, which lies under a WholeTree entry.
  // "C:\\Program Files\\..\\" climbs to the root C:\, and roots are refused.
  // "...\\Temp\\qv-setup\\" is allowed although Temp itself is refused. Ancestors of protected
  // folders, such as Roaming\\Microsoft above Start Menu, are refused. So are names holding
  // wildcards, quotes, stream colons, pipes or a "..." component.
  const FolderCase cases[] = {
      // Installation folders where installers put them.
      {L"C:\\Program Files\\Quorvex VPN\\", true},
      {L"C:\\Program Files (x86)\\Quorvex VPN", true},
      {L"c:/program files/Quorvex VPN/", true},
      {L"C:\\Program Files\\Quorvex VPN\\bin\\..\\", true},
      {L"C:\\Program Files\\\\Quorvex VPN\\.\\", true},
      {L"D:\\Apps\\Quorvex\\", true},
      {L"C:\\Quorvex\\", true},
      {L"C:\\Users\\ann\\AppData\\Local\\Quorvex\\", true},
      {L"C:\\Users\\ann\\AppData\\Local\\Temp\\qv-setup\\", true},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Quorvex\\", true},
      // Drive roots, however written.
      {L"C:\\", false},
      {L"c:/", false},
      {L"C:\\Program Files\\..\\", false},
      {L"C:\\Quorvex\\..\\..\\", false},
      {L"C:\\.\\", false},
      // Not an absolute local path.
      {L"", false},
      {L"uninstall.exe", false},
      {L"Quorvex VPN\\", false},
      {L".\\", false},
      {L"\\Program Files\\Quorvex VPN\\", false},
      {L"C:Quorvex\\", false},
      {L"C:", false},
      {L"\\\\?\\unix\\home\\user\\", false},
      {L"\\\\?\\unix\\", false},
      {L"\\\\?\\C:\\Program Files\\Quorvex VPN\\", false},
      {L"\\\\.\\C:\\Quorvex\\", false},
      {L"\\\\server\\share\\Quorvex\\", false},
      {L"//server/share/Quorvex/", false},
      {L"\\??\\C:\\Quorvex\\", false},
      // The Windows folder and everything inside it.
      {L"C:\\Windows\\", false},
      {L"c:\\WINDOWS", false},
      {L"C:\\Windows\\System32\\", false},
      {L"C:\\Windows\\Temp\\Quorvex\\", false},
      {L"C:\\Windows.\\", false},
      {L"C:\\Windows \\", false},
      {L"C:\\Windows. .\\Fonts\\", false},
      {L"C:\\Program Files\\Quorvex VPN\\..\\..\\Windows\\", false},
      // Well-known folders themselves and folders holding them.
      {L"C:\\Program Files\\", false},
      {L"C:\\PROGRAM FILES", false},
      {L"C:\\Program Files (x86)\\", false},
      {L"C:\\Program Files\\Common Files\\", false},
      {L"C:\\Program Files (x86)\\Common Files\\", false},
      {L"C:\\ProgramData\\", false},
      {L"C:\\Users\\", false},
      {L"C:\\Users\\ann\\", false},
      {L"C:\\Users\\bob\\", false},
      {L"C:\\Users\\Public", false},
      {L"C:\\Users\\ann\\AppData\\", false},
      {L"C:\\Users\\ann\\AppData\\Roaming\\", false},
      {L"C:\\Users\\ann\\AppData\\Local\\", false},
      {L"C:\\Users\\ann\\Desktop\\", false},
      {L"C:\\Users\\ann\\Documents\\", false},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\", false},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\", false},
      {L"C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\", false},
      {L"C:\\Users\\ann\\AppData\\Local\\Temp\\", false},
      {L"C:\\Users\\ann\\AppData\\Local\\Temp", false},
      // Characters no folder name holds: wildcards would widen the shell's deletion.
      {L"C:\\Program Files\\*\\", false},
      {L"C:\\Program Files\\Quorvex?\\", false},
      {L"C:\\Program Files\\Quorvex VPN\" /S\\", false},
      {L"C:\\Program Files\\Quorvex::$DATA\\", false},
      {L"C:\\Program Files\\...\\", false},
      {L"C:\\Program Files\\Quorvex|x\\", false},
  };
  // EXPECT rather than ASSERT, so every failing case is reported, each labelled with its path.
  for (const FolderCase& c : cases) {
    EXPECT_EQ(IsDeletableFolder(c.path, SampleFolders()), c.deletable) << Narrow(c.path);
  }
}

// With an empty list, a system folder becomes deletable, so its protection comes only from the
// list. Roots, Wine's Unix namespace and network shares are refused by the function itself.
TEST(DeletionGuard, WithoutProtectedFoldersStillRefusesRootsAndForeignPaths) {
  const std::vector<ProtectedFolder> none;
  EXPECT_TRUE(IsDeletableFolder(L"C:\\Windows\\", none));
  EXPECT_FALSE(IsDeletableFolder(L"C:\\", none));
  EXPECT_FALSE(IsDeletableFolder(L"\\\\?\\unix\\tmp\\", none));
  EXPECT_FALSE(IsDeletableFolder(L"\\\\host\\share\\dir\\", none));
}

// An empty result means the path was rejected. For example, "C:\\a\\.\\b\\\\..\\c\\" drops ".",
// collapses the doubled separator, cancels "b\\.." and loses the trailing separator, giving
// C:\a\c. A root keeps its backslash, and climbing above the root ("C:\\..") yields empty.
TEST(DeletionGuard, NormalizesLocalPaths) {
  const struct {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\a\\.\\b\\\\..\\c\\", L"C:\\a\\c"},
      {L"c:/Program Files/Quorvex VPN/", L"C:\\Program Files\\Quorvex VPN"},
      {L"C:\\a\\b.. \\", L"C:\\a\\b"},
      {L"C:\\", L"C:\\"},
      {L"C:\\a\\..", L"C:\\"},
      {L"C:\\..", L""},
      {L"a\\b", L""},
      {L"\\\\?\\unix\\tmp", L""},
      {L"C:\\a*", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeLocalPath(c.in), c.out) << Narrow(c.in);
}

// A file is judged by the folder that holds it. A link on a protected desktop is deletable, while
// anything under the WholeTree Windows entry is not, even when reached through "..". Wildcard
// names are refused as with folders.
TEST(DeletionGuard, DecidesFilesByPlaceOnly) {
  const FolderCase cases[] = {
      {L"C:\\Users\\ann\\Desktop\\Quorvex VPN.lnk", true},
      {L"C:\\Users\\Public\\Desktop\\Quorvex VPN.lnk", true},
      {L"D:\\x.lnk", true},
      {L"C:\\Windows\\system32\\kernel32.dll", false},
      {L"C:\\Windows\\..\\Windows\\win.ini", false},
      {L"C:\\", false},
      {L"Quorvex VPN.lnk", false},
      {L"\\\\?\\unix\\etc\\passwd", false},
      {L"\\\\server\\share\\Quorvex VPN.lnk", false},
      {L"C:\\Users\\ann\\Desktop\\*.lnk", false},
  };
  for (const FolderCase& c : cases) {
    EXPECT_EQ(IsDeletableFile(c.path, SampleFolders()), c.deletable) << Narrow(c.path);
  }
}

// The list the real steps use comes from the system: every folder it names is refused, and
// the place an installer uses is not.
TEST(DeletionGuard, SystemListHoldsTheWellKnownFolders) {
  // The list the production code builds from the running system, as opposed to the fixed sample
  // above.
  const std::vector<ProtectedFolder> folders = SystemProtectedFolders();
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const int csidls[] = {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILES_COMMON, CSIDL_COMMON_APPDATA,
                        CSIDL_PROFILE, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_DESKTOPDIRECTORY,
                        CSIDL_PERSONAL, CSIDL_STARTMENU, CSIDL_PROGRAMS};
  // "\\system32\\drivers" checks the WholeTree reach below Windows. The two "\\.." entries are the
  // parents of the roaming application data folder and of the profile, which must be refused as
  // folders holding protected ones.
  std::vector<std::wstring> refused = {windows, std::wstring(windows) + L"\\system32\\drivers",
                                       temp, enginetest::FolderPath(CSIDL_APPDATA) + L"\\..",
                                       enginetest::FolderPath(CSIDL_PROFILE) + L"\\.."};
  for (int csidl : csidls) refused.push_back(enginetest::FolderPath(csidl));
  for (const std::wstring& path : refused) {
    // An empty path would be refused anyway, which would make the check pass for nothing, so stop
    // instead.
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(IsDeletableFolder(path, folders)) << Narrow(path);
  }
  // Positive controls: new folders under Program Files and under application data stay deletable,
  // so the list does not protect too much.
  EXPECT_TRUE(IsDeletableFolder(enginetest::FolderPath(CSIDL_PROGRAM_FILES) + L"\\Quorvex VPN\\", folders));
  EXPECT_TRUE(IsDeletableFolder(enginetest::FolderPath(CSIDL_APPDATA) + L"\\Quorvex", folders));
}

// A 32-bit process is told "Program Files (x86)"; the 64-bit one must be protected as well.
TEST(DeletionGuard, SystemListHoldsBothProgramFilesFolders) {
  const std::vector<ProtectedFolder> folders = SystemProtectedFolders();
  wchar_t x86[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILESX86, nullptr, 0, x86), S_OK);
  EXPECT_FALSE(IsDeletableFolder(x86, folders));
  std::wstring native;
  // KEY_WOW64_64KEY reads the 64-bit registry view, so a 32-bit test gets the native Program Files
  // path rather than the redirected one.
  ASSERT_TRUE(enginetest::ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                     L"ProgramFilesDir", native, KEY_WOW64_64KEY));
  EXPECT_FALSE(IsDeletableFolder(native, folders));
  // Common Files beside the native Program Files must be refused too.
  EXPECT_FALSE(IsDeletableFolder(native + L"\\Common Files", folders));
}

}  // namespace
