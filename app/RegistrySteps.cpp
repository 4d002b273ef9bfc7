/*
 * Reads the client's registration and removes what the install left: text values read from either
 * registry view, program paths taken from command lines, the installation and data folders, the
 * display shortcut and the registration keys. ReadRegValue reports through RegValueOrigin which
 * view holds a value, and RemoveRegistryKeys takes that view back so the registration is deleted
 * where it was found. Folder and shortcut removal check paths against ClientFolders before
 * anything is deleted.
 */
#include "app/RegistrySteps.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cwchar>
#include <vector>

#include "app/ClientFolders.h"
#include "app/DeletionGuard.h"
#include "app/FolderRemoval.h"
#include "app/InteractiveUser.h"
#include "app/ShellLinks.h"

namespace {

constexpr DWORD kReadBufferBytes = 20480;
// 20480 bytes hold 10240 units, but a query may fill only 10240 bytes (5120 units), so even a
// value that fills them all is followed by zeros.
constexpr DWORD kQueryBytes = 10240;  // half the buffer: the zeroed rest always terminates the text

bool QueryText(HKEY key, const wchar_t* valueName, DWORD expectedType, std::vector<wchar_t>& buffer,
               LONG& status) {
  // Zeroed afresh on each call, so a second query never sees text left by the first.
  buffer.assign(kReadBufferBytes / sizeof(wchar_t), 0);
  DWORD type = expectedType;
  // The size is in bytes, not characters.
  DWORD size = kQueryBytes;
  status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                            &size);
  return status == ERROR_SUCCESS;
}

bool EndsWithLnk(const std::wstring& path) {
  constexpr wchar_t kExtension[] = L".lnk";
  constexpr int kLength = 4;
  // Longer than 4 so a bare ".lnk" does not count; the comparison ignores case, so "A.LNK" passes.
  return path.size() > kLength &&
         CompareStringOrdinal(path.c_str() + path.size() - kLength, kLength, kExtension, kLength, TRUE) == CSTR_EQUAL;
}

// A shell link the installer made for the client: it points into the installation folder.
bool IsClientShortcut(const std::wstring& path, const ClientFolders& client) {
  const std::wstring file = NormalizeLocalPath(path);
  // The shortcut must be deletable under the system-protected-folder rules before it is even
  // opened.
  if (file.empty() || !EndsWithLnk(file) || !IsDeletableFile(file, SystemProtectedFolders())) return false;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::wstring target;
  // Only a link whose recorded target lies inside the installation folder counts as the client's.
  return ReadShellLinkTarget(file, target) && IsInsideInstallFolder(client, NormalizeLocalPath(target));
}

}  // namespace

bool ReadRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD expectedType,
                  std::wstring& out, RegValueOrigin* origin) {
  out.clear();
  RegValueOrigin met;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    if (origin) *origin = met;
    return false;
  }
  std::vector<wchar_t> buffer;
  LONG status = ERROR_SUCCESS;
  bool read = QueryText(key, valueName, expectedType, buffer, status);
  RegCloseKey(key);
  // Only a missing value in the default view leads to the 64-bit view; a missing key returns at
  // once, and other errors are not retried.
  if (!read && status == ERROR_FILE_NOT_FOUND &&
      RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
    met.view = KEY_WOW64_64KEY;
    read = QueryText(key, valueName, expectedType, buffer, status);
    RegCloseKey(key);
  }
  // A failure other than "not found" (a value too long for the buffer, say) still means the value
  // exists; when neither view had it, the view is reported as 0.
  met.present = read || status != ERROR_FILE_NOT_FOUND;
  if (!met.present) met.view = 0;
  if (origin) *origin = met;
  if (!read) return false;
  // The text ends at its first zero, so a multi-string value gives only its first string.
  out = buffer.data();
  return true;
}

std::wstring PathDirectory(const std::wstring& path) {
  const size_t last = path.find_last_of(L"\\/");
  // "C:\a\b.exe" gives "C:\a\"; "b.exe" gives "b.exe".
  return last == std::wstring::npos ? path : path.substr(0, last + 1);
}

std::wstring CommandProgramPath(const std::wstring& value) {
  constexpr wchar_t kBlanks[] = L" \t";
  const size_t start = value.find_first_not_of(kBlanks);
  if (start == std::wstring::npos) return std::wstring();
  if (value[start] == L'"') {
    const size_t close = value.find(L'"', start + 1);
    if (close == std::wstring::npos) return std::wstring();
    // A closing quote followed by anything but a blank, as in "\"x\"y", gives an empty result.
    if (close + 1 < value.size() && !wcschr(kBlanks, value[close + 1])) return std::wstring();
    return value.substr(start + 1, close - start - 1);
  }
  // Unquoted, the path may hold spaces itself: it ends with the program's ".exe".
  std::wstring upper = value;
  // Upper-cased only for the search; the result is cut from `value`, so its case is kept.
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  for (size_t at = upper.find(L".EXE", start); at != std::wstring::npos; at = upper.find(L".EXE", at + 1)) {
    const size_t end = at + 4;
    if (end == value.size() || wcschr(kBlanks, value[end])) return value.substr(start, end - start);
  }
  const size_t last = value.find_last_not_of(kBlanks);
  // Without such an ".exe", the whole value less its trailing blanks.
  return value.substr(start, last + 1 - start);
}

int ShellDeletePath(const std::wstring& path) {
  std::vector<wchar_t> from(path.begin(), path.end());
  from.push_back(0);  // one entry, then the empty entry that ends the list
  from.push_back(0);
  SHFILEOPSTRUCTW operation = {};
  operation.hwnd = nullptr;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.data();
  operation.pTo = nullptr;
  // No undo flag, so nothing goes to the recycle bin; no dialog of any kind is shown.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  operation.lpszProgressTitle = nullptr;
  return SHFileOperationW(&operation);
}

bool DeleteRegTree(HKEY root, const wchar_t* subkey, REGSAM view) {
  if (view == 0) return SHDeleteKeyW(root, subkey) == ERROR_SUCCESS;
  HKEY key = nullptr;
  // DELETE and the enumerate, query and set rights are what emptying the tree through this handle
  // needs.
  if (RegOpenKeyExW(root, subkey, 0, view | DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE,
                    &key) != ERROR_SUCCESS) {
    return false;
  }
  // Its contents through the handle opened in that view, then the key itself there.
  const bool emptied = RegDeleteTreeW(key, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  // The now-empty key is deleted in the same view; false when either step failed.
  return emptied && RegDeleteKeyExW(root, subkey, view, 0) == ERROR_SUCCESS;
}

InstallFolderOutcome RemoveInstallLocation(ClientFolders& client, const std::wstring& goesLater,
                                           IUninstallReport* report, std::vector<std::wstring>* later) {
  // Nothing is deleted unless the registration names this uninstaller.
  if (!client.installNamed) return InstallFolderOutcome::NotNamed;
  const TrustedPrincipals trusted = TrustedPrincipals::Administrators();
  const bool installCleared =
      client.installFolder.Held() &&
      RemoveHeldFolderNowOrAtRestart(client.installFolder, trusted, goesLater, report, later);
  // A data folder that is already missing counts as cleared; it gets no `goesLater` and no `later`
  // list.
  const bool dataCleared = client.dataFolder.GetState() == HeldFolder::State::Missing ||
                           (client.dataFolder.Held() &&
                            RemoveHeldFolderNowOrAtRestart(client.dataFolder, trusted, std::wstring(), report));
  // Both folders are closed whatever the outcome.
  client.installFolder.Close();
  client.dataFolder.Close();
  return installCleared && dataCleared ? InstallFolderOutcome::Cleared : InstallFolderOutcome::Stayed;
}

bool RemoveDisplayShortcut(const ClientFolders& client) {
  std::wstring shortcut;
  if (ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayShortcut", REG_SZ, shortcut) &&
      IsClientShortcut(shortcut, client)) {
    DeleteFileWithoutFollowingLinks(NormalizedLongPath(shortcut));
  }
  // True whether or not a shortcut was found or deleted.
  return true;
}

bool RemoveRegistryKeys(const InteractiveUser& user, bool keepUninstallKey, REGSAM uninstallKeyView) {
  // With `keepUninstallKey`, the result is false and the registration stays in every view.
  bool removed = !keepUninstallKey && DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  // Values read through the other view: the registration lives there as well.
  if (!keepUninstallKey && uninstallKeyView != 0) {
    // The call runs before `removed` is tested, so the other view is tried even when the default
    // one failed.
    removed = DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey, uninstallKeyView) && removed;
  }
  // Neither of these deletions affects the result.
  if (user.Present()) DeleteRegTree(user.Hive(), kClientKey);
  DeleteRegTree(HKEY_CLASSES_ROOT, kClientKey);
  return removed;
}
