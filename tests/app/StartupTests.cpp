// Start-up: the relaunch from a copy folder of its own in the Windows temporary folder, that
// folder's access list, and the single-instance rule; what may end the process runs in a probe
// process of its own.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "app/ClientFolders.h"
#include "app/CopyHandoff.h"
#include "app/RelaunchFromTemp.h"
#include "app/SingleInstance.h"
#include "app/TempCopyFolder.h"
#include "tests/app/EngineFixtures.h"
#include "tests/app/PlantedFiles.h"
#include "tests/support/ProcessRunner.h"

using namespace enginetest;
using testsupport::RunProcess;

namespace {

const wchar_t* const kRoot = L"C:\\qv-startup";
// A bound for what must come (a probe ending, a relaunched copy running): only a program that
// hangs reaches it, so a loaded machine passes too.
const DWORD kGenerousMs = 60000;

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

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// What a probe wrote into its result file, once it has written anything (the file appears
// before its text); empty when nothing came within timeoutMs.
std::string WaitForResult(const std::wstring& path, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  std::string text = ReadText(path);
  while (text.empty() && GetTickCount() - start < timeoutMs) {
    Sleep(100);
    text = ReadText(path);
  }
  return text;
}

// A well-known SID of this machine.
class WellKnown {
 public:
  explicit WellKnown(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof(sid_);
    valid_ = CreateWellKnownSid(type, nullptr, sid_, &size);
  }
  PSID Sid() { return valid_ ? static_cast<PSID>(sid_) : nullptr; }

 private:
  BYTE sid_[SECURITY_MAX_SID_SIZE] = {};
  BOOL valid_ = FALSE;
};

// The entries of a folder's access list, as read back, that let Everyone, Users or Authenticated
// Users in ("S-1-1-0:1200a9 ..."); empty when none does.
std::string OpenToEveryoneOrUsers(const std::wstring& folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return "unreadable";
  }
  std::string open;
  if (dacl == nullptr) open = "null access list";
  WellKnown everyone(WinWorldSid), users(WinBuiltinUsersSid), authenticated(WinAuthenticatedUserSid);
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    PSID sid = &ace->SidStart;
    if (ace->Mask != 0 && (EqualSid(sid, everyone.Sid()) || EqualSid(sid, users.Sid()) ||
                           EqualSid(sid, authenticated.Sid()))) {
      LPWSTR text = nullptr;
      ConvertSidToStringSidW(sid, &text);
      char mask[16];
      std::snprintf(mask, sizeof(mask), "%lx", static_cast<unsigned long>(ace->Mask));
      open += Narrow(text ? text : L"?") + ":" + mask + " ";
      LocalFree(text);
    }
  }
  LocalFree(descriptor);
  return open;
}

// The copy folders in the Windows temporary folder, by name.
std::vector<std::wstring> CopyFolders() {
  std::vector<std::wstring> found;
  WIN32_FIND_DATAW entry;
  const std::wstring base = WindowsTempFolder();
  HANDLE search = FindFirstFileW((base + L"\\" + kCopyFolderPrefix + L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) found.push_back(base + L"\\" + entry.cFileName);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return found;
}

std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring(entry.cFileName) != L"." && std::wstring(entry.cFileName) != L"..") {
      names.push_back(Lower(entry.cFileName));
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

class RelaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RemoveTree(kRoot);
    installDir_ = std::wstring(kRoot) + L"\\Quorvex Install Folder";
    ASSERT_TRUE(MakeFolder(installDir_));
    probe_ = installDir_ + L"\\uninstall.exe";
    ASSERT_TRUE(CopyFileW(FixtureExe(L"startup_probe.exe").c_str(), probe_.c_str(), FALSE));
    foldersBefore_ = CopyFolders();
  }
  void TearDown() override {
    // Copy folders this test made; a relaunched copy may still be finishing.
    for (const std::wstring& folder : NewCopyFolders()) {
      const DWORD start = GetTickCount();
      while (Exists(folder) && GetTickCount() - start < kGenerousMs) {
        RemoveTree(folder);
        if (Exists(folder)) Sleep(100);
      }
    }
    RemoveTree(kRoot);
  }

  std::vector<std::wstring> NewCopyFolders() const {
    std::vector<std::wstring> made;
    for (const std::wstring& folder : CopyFolders()) {
      if (std::find(foldersBefore_.begin(), foldersBefore_.end(), folder) == foldersBefore_.end()) {
        made.push_back(folder);
      }
    }
    return made;
  }

  std::wstring installDir_, probe_;
  std::vector<std::wstring> foldersBefore_;
};

}  // namespace

TEST(ModulePath, ACutOffPathIsRefused) {
  wchar_t own[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  ASSERT_GT(length, 8u);
  struct Case {
    DWORD units;
    bool expected;
  } cases[] = {{0, false}, {8, false}, {length, false}, {length + 1, true}, {512, true}};
  for (const Case& c : cases) {
    std::wstring path = L"stale";
    EXPECT_EQ(c.expected, ReadModulePath(path, c.units)) << c.units << " units";
    EXPECT_EQ(c.expected ? std::wstring(own) : std::wstring(), path) << c.units << " units";
  }
}

TEST(CopyErrorText, StaysInsideTheCallersBuffer) {
  const std::wstring full = L"uninstall.exe copy error,err=32";
  struct Case {
    size_t capacity;
    std::wstring expected;
  } cases[] = {
      {1024, full}, {full.size() + 1, full}, {full.size(), full.substr(0, full.size() - 1)},
      {10, full.substr(0, 9)}, {1, L""},
  };
  for (const Case& c : cases) {
    std::vector<wchar_t> buffer(c.capacity + 4, L'#');
    WriteCopyError(buffer.data(), c.capacity, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(c.expected, std::wstring(buffer.data())) << "capacity " << c.capacity;
    for (size_t i = c.capacity; i < buffer.size(); ++i) {
      EXPECT_EQ(L'#', buffer[i]) << "written past the buffer at " << i << ", capacity " << c.capacity;
    }
  }
  wchar_t untouched[4] = {L'#', L'#', L'#', 0};
  WriteCopyError(untouched, 0, 5);
  EXPECT_STREQ(L"###", untouched);
  WriteCopyError(nullptr, 10, 5);
}

TEST(CopyFolderRecognition, OnlyACopyFolderDirectlyInTheWindowsTempFolder) {
  const std::wstring base = std::wstring(kRoot) + L"\\Windows Temp Folder";
  const std::wstring folder = base + L"\\QuorvexUninstall-2F1C0D7E-6A41-4E0B-9C57-0123456789AB";
  RemoveTree(kRoot);
  ASSERT_TRUE(MakeFolder(folder));
  const std::wstring exe = folder + L"\\uninstall.exe";
  ASSERT_TRUE(WriteFile(exe));
  ASSERT_NE(ShortForm(base), base) << "the file system gave no 8.3 name";

  struct Case {
    const char* what;
    std::wstring exePath, windowsTemp;
    bool expected;
  } cases[] = {
      {"the copy folder", exe, base, true},
      {"base with a trailing backslash", exe, base + L"\\", true},
      {"other letter case", Lower(exe), base, true},
      {"executable in 8.3 form", ShortForm(exe), base, true},
      {"base in 8.3 form, lower case", exe, Lower(ShortForm(base)), true},
      {"any file name in it", folder + L"\\other.exe", base, true},
      {"directly in the base", base + L"\\uninstall.exe", base, false},
      {"a folder without the prefix", base + L"\\Quorvex-2F1C\\uninstall.exe", base, false},
      {"the prefix alone", base + L"\\QuorvexUninstall-\\uninstall.exe", base, false},
      {"one level deeper", folder + L"\\sub\\uninstall.exe", base, false},
      {"the folder itself", folder, base, false},
      {"a copy folder in the user's TEMP", L"C:\\users\\ann\\Temp\\QuorvexUninstall-1\\uninstall.exe", base, false},
      {"a base that only shares a prefix", base + L"2\\QuorvexUninstall-1\\uninstall.exe", base, false},
      {"the base further down another path", L"C:\\x" + exe.substr(2), base, false},
      {"no base", exe, L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, IsInCopyFolder(c.exePath, c.windowsTemp)) << c.what;
  }
  RemoveTree(kRoot);
}

TEST_F(RelaunchTest, CopiesItselfIntoANewFolderInWindowsTempAndTheCopyRunsInPlace) {
  // TEMP naming the folder the probe runs from counted as "in place" once; it no longer matters.
  ScopedVariable temp(L"TEMP", installDir_.c_str());
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch", kGenerousMs);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(Exists(probe_ + L".result")) << "the original went on instead of relaunching";
  const std::vector<std::wstring> made = NewCopyFolders();
  ASSERT_EQ(1u, made.size()) << "one new copy folder in " << Narrow(WindowsTempFolder());
  const std::wstring copy = made[0] + L"\\uninstall.exe";
  ASSERT_TRUE(WaitForFile(copy + L".result", kGenerousMs)) << "the relaunched copy never ran";
  EXPECT_EQ(ReadText(copy + L".result"), "in-place");
  EXPECT_EQ((std::vector<std::wstring>{L"uninstall.exe", L"uninstall.exe.result"}), FilesIn(made[0]))
      << "the folder holds the copy and what the probe wrote, nothing else";
}

// The first process starts the copy directly and waits: it ends with the code the copy hands back
// through the pipe, or, when the copy hands back none, with the copy's own exit code, and only
// after the copy has taken over. The copy sees the first process end.
TEST_F(RelaunchTest, TheFirstProcessEndsWithTheCopysCodeOnceTheCopyIsDone) {
  const struct {
    const wchar_t* behaviour;
    DWORD expected;
    const char* result;
    const char* after;  // what the copy saw of the first process; null: nothing written
  } cases[] = {
      {L"deliver=3010", 3010, "in-place accepted", "first-ended"},
      {L"deliver=0", 0, "in-place accepted", "first-ended"},
      {L"exit=1618", 1618, "in-place", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.behaviour));
    const std::vector<std::wstring> before = CopyFolders();
    const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch " + c.behaviour, kGenerousMs);
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, c.expected);
    std::vector<std::wstring> made;
    for (const std::wstring& folder : CopyFolders()) {
      if (std::find(before.begin(), before.end(), folder) == before.end()) made.push_back(folder);
    }
    ASSERT_EQ(1u, made.size());
    const std::wstring copy = made[0] + L"\\uninstall.exe";
    // Written before the code was handed back: there when the first process has ended.
    EXPECT_EQ(ReadText(copy + L".result"), c.result);
    if (c.after) {
      EXPECT_EQ(WaitForResult(copy + L".after", kGenerousMs), c.after);
    }
  }
}

// The hand-off is taken only from the process that started this one, as a pipe and a process:
// anything else named by the switch is refused and left alone.
TEST(CopyHandoffCheck, RefusesHandlesThatAreNotAFirstProcesssPipeAndProcess) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  HANDLE self = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                              SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0));
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  const auto value = [](HANDLE h) { return reinterpret_cast<ULONG_PTR>(h); };
  const struct {
    const char* what;
    ULONG_PTR pipe, process;
  } cases[] = {
      {"this process, not the one that started it", value(writeEnd), value(self)},
      {"an event for the pipe", value(event), value(self)},
      {"the pipe for both", value(writeEnd), value(writeEnd)},
      {"no such handles", 0x7FF0, 0x7FF4},
  };
  for (const auto& c : cases) {
    CCopyHandoff handoff;
    EXPECT_FALSE(handoff.Accept(c.pipe, c.process)) << c.what;
    EXPECT_FALSE(handoff.Accepted()) << c.what;
  }
  // Left alone: still open and usable.
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(writeEnd, "x", 1, &written, nullptr));
  EXPECT_NE(WaitForSingleObject(self, 0), WAIT_FAILED);
  for (HANDLE h : {readEnd, writeEnd, self, event}) CloseHandle(h);
}

TEST_F(RelaunchTest, ACopyStartedByItsShortLowerCasePathRunsInPlace) {
  DWORD error = 0;
  const std::wstring folder = CreateCopyFolder(WindowsTempFolder(), error);
  ASSERT_FALSE(folder.empty()) << error;
  const std::wstring copy = folder + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(probe_.c_str(), copy.c_str(), FALSE));
  const std::wstring shortCopy = Lower(ShortForm(copy));
  ASSERT_NE(shortCopy, Lower(copy)) << "the file system gave no 8.3 name";
  const auto r = RunProcess(L"\"" + shortCopy + L"\" relaunch", kGenerousMs);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(ReadText(copy + L".result"), "in-place");
  EXPECT_EQ(1u, NewCopyFolders().size()) << "no further copy";
}

TEST_F(RelaunchTest, AFolderThatCannotBeMadeReportsTheErrorAndLeavesNothing) {
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch-into \"" + kRoot + L"\\no such folder\"", kGenerousMs);
  EXPECT_EQ(r.exitCode, 3u);
  EXPECT_EQ(ReadText(probe_ + L".result"), "failed:uninstall.exe copy error,err=3");
  EXPECT_FALSE(Exists(std::wstring(kRoot) + L"\\no such folder"));
  EXPECT_TRUE(NewCopyFolders().empty());
}

// A launcher, as an attacker's program: it starts the uninstaller suspended, renames its file and
// puts its own program under the old name, then lets it run. What is copied and started is the
// uninstaller itself, never the planted program.
TEST_F(RelaunchTest, ARenamedImageIsCopiedNotWhatTookItsName) {
  ClearMarkers();
  const std::wstring renamed = installDir_ + L"\\renamed.exe";
  std::wstring commandLine = L"\"" + probe_ + L"\" relaunch";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(probe_.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                             nullptr, &startup, &process));
  const bool swapped = MoveFileW(probe_.c_str(), renamed.c_str()) &&
                       CopyFileW(FixtureExe(L"planted_marker.exe").c_str(), probe_.c_str(), FALSE);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, kGenerousMs);
  DWORD exitCode = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(swapped) << "the running file could not be renamed and replaced";

  const std::vector<std::wstring> made = NewCopyFolders();
  if (exitCode == 3) {
    // The system named the image only by its old name, which now leads to the planted program
    // (Wine does): the copy error, and nothing copied or started.
    EXPECT_EQ(ReadText(probe_ + L".result"), "failed:uninstall.exe copy error,err=1006");
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(Markers().empty()) << "the planted program ran: " << Narrow(Markers().front());
    ClearMarkers();
    return;
  }
  // The system named the image by its new name (Windows does): the uninstaller is copied, and
  // the copy runs a second later.
  EXPECT_EQ(exitCode, 0u);
  ASSERT_EQ(1u, made.size());
  const std::wstring copy = made[0] + L"\\uninstall.exe";
  const DWORD start = GetTickCount();
  while (!Exists(copy + L".result") && Markers().empty() && GetTickCount() - start < kGenerousMs) Sleep(100);
  const std::vector<std::wstring> markers = Markers();
  ClearMarkers();
  ASSERT_TRUE(markers.empty()) << "the planted program ran: " << Narrow(markers.front());
  EXPECT_EQ(WaitForResult(copy + L".result", kGenerousMs), "in-place") << "the relaunched copy never ran";
  EXPECT_TRUE(SameFileContents(copy, renamed)) << "the copy is not the uninstaller";
}

// The copy cannot be made from the image's own file: the copy error, and nothing runs.
TEST_F(RelaunchTest, AnImageFileThatCannotBeHeldIsTheCopyError) {
  // Another program holds it with the right to rename it (as one does that means to swap it
  // later): it cannot be held without delete sharing.
  HANDLE holder = CreateFileW(probe_.c_str(), GENERIC_READ | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto r = RunProcess(L"\"" + probe_ + L"\" relaunch", kGenerousMs);
  CloseHandle(holder);
  EXPECT_EQ(r.exitCode, 3u);
  EXPECT_EQ(ReadText(probe_ + L".result"), "failed:uninstall.exe copy error,err=32");
  EXPECT_TRUE(NewCopyFolders().empty());
}

// A folder of the copy folder's name that a standard user made: the program relaunches from it
// as from anywhere else.
TEST_F(RelaunchTest, AFolderOfThatNameMadeByAUserIsNoCopyFolder) {
  const std::wstring planted = WindowsTempFolder() + L"\\" + kCopyFolderPrefix + L"0badf01d-0000-4000-8000-000000000000";
  RemoveTree(planted);
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  const std::wstring inPlanted = planted + L"\\uninstall.exe";
  ASSERT_TRUE(CopyFileW(probe_.c_str(), inPlanted.c_str(), FALSE));
  const auto r = RunProcess(L"\"" + inPlanted + L"\" relaunch", kGenerousMs);
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_FALSE(Exists(inPlanted + L".result")) << "it ran in place";
  std::vector<std::wstring> made = NewCopyFolders();
  made.erase(std::remove(made.begin(), made.end(), planted), made.end());
  ASSERT_EQ(1u, made.size()) << "a copy folder of its own";
  EXPECT_EQ(WaitForResult(made[0] + L"\\uninstall.exe.result", kGenerousMs), "in-place")
      << "the relaunched copy never ran";
}

// The rule on owners and access lists, on descriptors as the system builds them (under Wine a
// folder's owner and access list are not kept, so only what is told apart below, by folders, can
// be read back from one).
TEST(CopyFolderRecognition, AnAdministratorsDescriptorThatLetsNobodyElseIn) {
  WellKnown trustedInstallerLike(WinLocalServiceSid);  // stands for the system folder's owner
  const struct {
    const wchar_t* sddl;
    bool accepted;
  } cases[] = {
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true},  // what CreateCopyFolder makes
      {L"O:SYD:P(A;OICI;FA;;;SY)", true},
      {L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", true},  // nothing inherited, though not protected
      {L"O:LSD:P(A;OICI;FA;;;LS)(A;OICI;FA;;;BA)", true},  // the system folder's owner
      {L"O:BAD:P(A;OICI;FA;;;BA)(D;;FA;;;WD)", true},  // refusals are no danger
      {L"O:WDD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false},  // owned by Everyone
      {L"O:BUD:P(A;OICI;FA;;;BA)", false},  // owned by Users
      {L"D:P(A;OICI;FA;;;BA)", false},  // no owner
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x2;;;BU)", false},  // Users may add files
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;SD;;;WD)", false},  // Everyone may delete it
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;WD)", false},  // Everyone may change its access list
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;;0x1200a9;;;WD)", false},  // Everyone may look inside
      {L"O:BAD:(A;OICI;FA;;;BA)(A;OICIID;FA;;;SY)", false},  // takes entries from the folder above
  };
  for (const auto& c : cases) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << Narrow(c.sddl);
    EXPECT_EQ(c.accepted, IsCopyFolderSecurity(descriptor, trustedInstallerLike.Sid())) << Narrow(c.sddl);
    LocalFree(descriptor);
  }
  EXPECT_FALSE(IsCopyFolderSecurity(nullptr, nullptr));
  // Owned by Administrators, but without an access list: anyone may do anything.
  SECURITY_DESCRIPTOR open = {};
  WellKnown administrators(WinBuiltinAdministratorsSid);
  ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&open, administrators.Sid(), FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_FALSE(IsCopyFolderSecurity(&open, nullptr));
  PSECURITY_DESCRIPTOR system = nullptr;
  EXPECT_NE(nullptr, SystemFolderOwner(system));
  LocalFree(system);
}

// Recognised through a handle: a folder, no link, with that owner and access list.
TEST(CopyFolderRecognition, OnlyAFolderAsCreateCopyFolderMakesIt) {
  const std::wstring base = std::wstring(kRoot) + L"\\recognition";
  RemoveTree(kRoot);
  ASSERT_TRUE(MakeFolder(base));
  DWORD error = 0;
  const std::wstring made = CreateCopyFolder(base, error);
  ASSERT_FALSE(made.empty()) << error;
  EXPECT_TRUE(IsProtectedCopyFolder(made));
  EXPECT_TRUE(IsProtectedCopyFolder(made + L"\\")) << "the same folder";

  // Made with the default security of whoever makes it: open to others.
  const std::wstring plain = base + L"\\plain";
  ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
  EXPECT_FALSE(IsProtectedCopyFolder(plain));
  // A link to the copy folder is none, nor a file or nothing.
  ASSERT_TRUE(MakeUnixSymlink(base + L"\\link", Narrow(made.substr(base.size() + 1))));
  EXPECT_FALSE(IsProtectedCopyFolder(base + L"\\link"));
  RemoveUnixSymlink(base + L"\\link");
  ASSERT_TRUE(WriteFile(base + L"\\file"));
  EXPECT_FALSE(IsProtectedCopyFolder(base + L"\\file"));
  EXPECT_FALSE(IsProtectedCopyFolder(base + L"\\missing"));
  EXPECT_FALSE(IsProtectedCopyFolder(L""));
  RemoveTree(kRoot);
}

TEST(CopyFolderSecurity, DescriptorGivesAdministratorsAndSystemAloneFullAccess) {
  CopyFolderSecurity security;
  PSECURITY_DESCRIPTOR descriptor = security.Descriptor();
  ASSERT_NE(nullptr, descriptor);
  ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
  ASSERT_NE(nullptr, security.Attributes());
  EXPECT_EQ(descriptor, security.Attributes()->lpSecurityDescriptor);
  EXPECT_FALSE(security.Attributes()->bInheritHandle);

  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PRESENT);
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "would inherit the Windows temporary folder's entries";
  EXPECT_FALSE(control & SE_DACL_DEFAULTED);

  WellKnown administrators(WinBuiltinAdministratorsSid), system(WinLocalSystemSid);
  PSID owner = nullptr;
  BOOL ownerDefaulted = TRUE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted));
  ASSERT_NE(nullptr, owner);
  EXPECT_TRUE(EqualSid(owner, administrators.Sid())) << "owner is not Administrators";

  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(nullptr, dacl) << "a null access list lets everyone in";
  ACL_SIZE_INFORMATION size = {};
  ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof(size), AclSizeInformation));
  ASSERT_EQ(2u, size.AceCount);
  bool sawAdministrators = false, sawSystem = false;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->Header.AceFlags) << "entry " << i;
    EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), ace->Mask) << "entry " << i;
    PSID sid = &ace->SidStart;
    sawAdministrators = sawAdministrators || EqualSid(sid, administrators.Sid());
    sawSystem = sawSystem || EqualSid(sid, system.Sid());
  }
  EXPECT_TRUE(sawAdministrators);
  EXPECT_TRUE(sawSystem);
}

TEST(CopyFolderSecurity, AccessCheckRefusesTheSameUserWithoutAdministratorRights) {
  CopyFolderSecurity security;
  ASSERT_NE(nullptr, security.Descriptor());
  // AccessCheck wants a group in the descriptor; the folder does not need one.
  SECURITY_DESCRIPTOR checked;
  ASSERT_TRUE(InitializeSecurityDescriptor(&checked, SECURITY_DESCRIPTOR_REVISION));
  PSID owner = nullptr;
  BOOL flag = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorOwner(security.Descriptor(), &owner, &flag));
  ASSERT_TRUE(GetSecurityDescriptorDacl(security.Descriptor(), &flag, &dacl, &flag));
  WellKnown users(WinBuiltinUsersSid), administrators(WinBuiltinAdministratorsSid);
  ASSERT_TRUE(SetSecurityDescriptorOwner(&checked, owner, FALSE));
  ASSERT_TRUE(SetSecurityDescriptorGroup(&checked, users.Sid(), FALSE));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&checked, TRUE, dacl, FALSE));

  HANDLE process = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process));
  // The same account as a program without administrator rights sees it: Administrators only
  // for denying. Everyone, Users, Authenticated Users and the user itself stay in the token.
  SID_AND_ATTRIBUTES disabled = {administrators.Sid(), 0};
  HANDLE restricted = nullptr;
  ASSERT_TRUE(CreateRestrictedToken(process, 0, 1, &disabled, 0, nullptr, 0, nullptr, &restricted));

  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  struct Case {
    const char* what;
    HANDLE token;
    DWORD desired;
    bool granted;
  } cases[] = {
      {"administrator: everything", process, MAXIMUM_ALLOWED, true},
      {"standard: read", restricted, FILE_GENERIC_READ, false},
      {"standard: add a file", restricted, FILE_ADD_FILE, false},
      {"standard: delete a child", restricted, FILE_DELETE_CHILD, false},
      {"standard: change the access list", restricted, WRITE_DAC, false},
      {"standard: anything at all", restricted, MAXIMUM_ALLOWED, false},
  };
  for (const Case& c : cases) {
    HANDLE impersonation = nullptr;
    ASSERT_TRUE(DuplicateToken(c.token, SecurityImpersonation, &impersonation)) << c.what;
    PRIVILEGE_SET privileges = {};
    DWORD privilegesSize = sizeof(privileges);
    DWORD granted = 0;
    BOOL status = FALSE;
    const BOOL checkedOk = AccessCheck(&checked, impersonation, c.desired, &mapping, &privileges,
                                       &privilegesSize, &granted, &status);
    CloseHandle(impersonation);
    ASSERT_TRUE(checkedOk) << c.what << ": " << GetLastError();
    EXPECT_EQ(c.granted, status && granted != 0) << c.what << ": granted " << std::hex << granted;
    if (c.granted) {
      EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), granted) << c.what;
    }
  }
  CloseHandle(restricted);
  CloseHandle(process);
}

TEST(CopyFolderCreation, NewFolderOfItsOwnThatEveryoneAndUsersCannotEnter) {
  const std::wstring base = std::wstring(kRoot) + L"\\Windows Temp";
  RemoveTree(kRoot);
  ASSERT_TRUE(MakeFolder(base));
  DWORD error = 0;
  const std::wstring first = CreateCopyFolder(base, error);
  const std::wstring second = CreateCopyFolder(base + L"\\", error);
  ASSERT_FALSE(first.empty()) << error;
  ASSERT_FALSE(second.empty()) << error;
  EXPECT_NE(first, second) << "every run gets a folder of its own";
  for (const std::wstring& folder : {first, second}) {
    EXPECT_EQ(base + L"\\" + kCopyFolderPrefix, folder.substr(0, base.size() + 1 + wcslen(kCopyFolderPrefix)));
    EXPECT_EQ(base.size() + 1 + wcslen(kCopyFolderPrefix) + 36, folder.size()) << "prefix and a GUID";
    EXPECT_TRUE(FilesIn(folder).empty());
  }
  // What Wine keeps of the access list: whether Everyone and Users get in. A folder made with the
  // default access list beside it shows that the check can tell.
  const std::wstring plain = base + L"\\plain";
  ASSERT_TRUE(CreateDirectoryW(plain.c_str(), nullptr));
  EXPECT_EQ("", OpenToEveryoneOrUsers(first));
  EXPECT_NE("", OpenToEveryoneOrUsers(plain));

  EXPECT_EQ(L"", CreateCopyFolder(std::wstring(kRoot) + L"\\missing", error));
  EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), error);
  EXPECT_EQ(L"", CreateCopyFolder(L"", error));
  RemoveTree(kRoot);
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
  while (GetTickCount() - start < kGenerousMs) {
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
  // In the global namespace, where instances of every session meet.
  HANDLE global = OpenSemaphoreW(SYNCHRONIZE, FALSE, L"Global\\Dzkggk_KYTF_EKM_esfxtiy_jufclxi_37092836_QCMXIMMFH");
  EXPECT_NE(global, nullptr) << GetLastError();
  if (global != nullptr) CloseHandle(global);
  EXPECT_FALSE(IsIconic(window)) << "the first window was not restored";
  EXPECT_FALSE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) << "left top-most";

  // Without the window the first instance may still be at work (silent, or removing after its
  // window went): a later instance still defers.
  DestroyWindow(window);
  EXPECT_EQ(RunPumping(L"\"" + probe + L"\" single"), 5u);
  UnregisterClassW(kMainWindowClassName, wc.hInstance);
  RemoveTree(kRoot);
}

#include "app/SkinResource.h"
#include "ui/markup/XmlDocument.h"
#include "ui/window/PaintHost.h"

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
