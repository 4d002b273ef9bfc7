#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "app/InteractiveUser.h"

// Files, registry values and client processes that the engine tests stage in the prefix.
namespace enginetest {

// A program of tests/fixtures, reached through Wine's path to the build folder (QV_FIXTURE_DIR).
std::wstring FixtureExe(const wchar_t* fileName);

// A folder the system reports (CSIDL_...), without a trailing separator.
std::wstring FolderPath(int csidl);

// The account running the test as the user whose profile is cleaned (under Wine the session's
// one user, whom the uninstaller chooses too).
InteractiveUser RunningAccount();

// A second user where Wine has one: their hive is a key under the running account's
// HKEY_CURRENT_USER, their profile a folder beside the users' profiles. StandInUser opens them
// (the key is made when missing); RemoveStandInUser deletes both.
constexpr wchar_t kStandInHive[] = L"Software\\QvTests\\StandInHive";
constexpr wchar_t kStandInProfile[] = L"C:\\users\\qv-stand-in";
InteractiveUser StandInUser();
void RemoveStandInUser();

bool MakeFolder(const std::wstring& path);  // with its missing parents
bool WriteFile(const std::wstring& path, const std::string& content = "x");
void RemoveTree(const std::wstring& path);  // a file or a folder with its contents; silent
bool Exists(const std::wstring& path);

bool SetString(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& value,
               REGSAM view = 0);
bool SetDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value);
bool KeyExists(HKEY root, const wchar_t* subkey, REGSAM view = 0);
bool ValueExists(HKEY root, const wchar_t* subkey, const wchar_t* name);
bool ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD& value);
bool ReadString(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value,
                REGSAM view = 0);
void DeleteKey(HKEY root, const wchar_t* subkey, REGSAM view = 0);

// A copy of the running test program at `path`: what the uninstall takes for "this uninstaller".
bool CopyRunningExe(const std::wstring& path);

// A shell link at `link` whose target is `target`, saved through IShellLinkW as an installer does.
bool MakeShellLink(const std::wstring& link, const std::wstring& target);

// A symbolic link made on the Linux side (CreateSymbolicLinkW makes nothing under Wine), at the
// Windows path `link`, pointing at `relativeTarget` (relative to the link's folder, so that it
// stays inside the prefix). Wine shows a link to a folder as a directory link. True once the link
// is there.
bool MakeUnixSymlink(const std::wstring& link, const std::string& relativeTarget);
// Removes such a link (only when it is one), so that the test's folders can be removed.
bool RemoveUnixSymlink(const std::wstring& link);
// What a program of the user does between the uninstaller's check and its act: moves `folder`
// to `movedTo` (same parent) and puts a symbolic link to `relativeTarget` in its place, on the
// Linux side. True once the link is there.
bool ReplaceWithUnixSymlink(const std::wstring& folder, const std::wstring& movedTo, const std::string& relativeTarget);
// A second name `link` for the existing file `existing` (a hard link, made on the Linux side).
bool MakeUnixHardLink(const std::wstring& link, const std::wstring& existing);
// Lets everyone write into `folder` (Linux mode o+w), or takes that back; Wine then reads the
// folder's access list back with write access for Everyone.
bool SetWritableByEveryone(const std::wstring& folder, bool writable);
// Whether Wine reads the file back as read-only.
bool IsReadOnly(const std::wstring& path);

// The paths that "PendingFileRenameOperations" schedules for deletion at the next restart, in
// its order, without the "\??\" prefix; and the value removed.
std::vector<std::wstring> PendingDeletions();
void ClearPendingDeletions();

// A copy of idle_process.exe started under a client's file name; it ends by itself after
// `seconds`, or is terminated by the destructor when it still runs. With `heldFile` it holds that
// file open without sharing (created when missing) while it runs.
class ClientProcess {
 public:
  explicit ClientProcess(const std::wstring& exePath, int seconds = 120, const std::wstring& heldFile = L"");
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  bool Running() const;
  // True when the process ended within timeoutMs.
  bool WaitForEnd(DWORD timeoutMs) const;
  DWORD Id() const { return id_; }
  // True once the held file is in use (opening it for reading is refused), within timeoutMs.
  bool WaitUntilHolding(const std::wstring& heldFile, DWORD timeoutMs) const;
  HANDLE Handle() const { return process_; }

 private:
  HANDLE process_ = nullptr;  // owned
  DWORD id_ = 0;
};

}  // namespace enginetest
