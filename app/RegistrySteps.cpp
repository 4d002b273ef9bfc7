#include "app/RegistrySteps.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "app/DeletionGuard.h"

namespace {

constexpr DWORD kReadBufferBytes = 20480;
constexpr DWORD kQueryBytes = 10240;  // half the buffer: the zeroed rest always terminates the text

bool QueryText(HKEY key, const wchar_t* valueName, DWORD expectedType, std::vector<wchar_t>& buffer,
               LONG& status) {
  buffer.assign(kReadBufferBytes / sizeof(wchar_t), 0);
  DWORD type = expectedType;
  DWORD size = kQueryBytes;
  status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                            &size);
  return status == ERROR_SUCCESS;
}

// The folder to delete for an install location, in the form that was checked; empty when it
// must not be deleted.
std::wstring DeletableInstallFolder(const std::wstring& location) {
  std::wstring folder = NormalizeLocalPath(location);
  if (folder.empty()) return folder;
  // A short name ("C:\PROGRA~1") may hide a protected folder: judge the long form.
  const DWORD needed = GetLongPathNameW(folder.c_str(), nullptr, 0);
  if (needed > 0) {
    std::vector<wchar_t> longPath(needed + 1, 0);
    if (GetLongPathNameW(folder.c_str(), longPath.data(), needed + 1) > 0) {
      folder = NormalizeLocalPath(longPath.data());
    }
  }
  if (!IsDeletableFolder(folder, SystemProtectedFolders())) return std::wstring();
  return folder + L"\\";
}

bool IsDeletableShortcut(const std::wstring& path) {
  const std::wstring file = NormalizeLocalPath(path);
  if (file.empty() || !IsDeletableFile(file, SystemProtectedFolders())) return false;
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool ReadRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD expectedType,
                  std::wstring& out) {
  out.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  std::vector<wchar_t> buffer;
  LONG status = ERROR_SUCCESS;
  bool read = QueryText(key, valueName, expectedType, buffer, status);
  RegCloseKey(key);
  if (!read && status == ERROR_FILE_NOT_FOUND) {
    if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
      return false;
    }
    read = QueryText(key, valueName, expectedType, buffer, status);
    RegCloseKey(key);
  }
  if (!read) return false;
  out = buffer.data();
  return true;
}

std::wstring PathDirectory(const std::wstring& path) {
  const size_t last = path.find_last_of(L"\\/");
  return last == std::wstring::npos ? path : path.substr(0, last + 1);
}

std::wstring UnquotedPath(const std::wstring& value) {
  if (value.empty() || value[0] != L'"') return value;
  const size_t close = value.find(L'"', 1);
  return close == std::wstring::npos ? value : value.substr(1, close - 1);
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
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;
  operation.lpszProgressTitle = nullptr;
  return SHFileOperationW(&operation);
}

bool DeleteRegTree(HKEY root, const wchar_t* subkey) {
  return SHDeleteKeyW(root, subkey) == ERROR_SUCCESS;
}

bool RemoveInstallLocation() {
  std::wstring value;
  std::wstring location;
  if (ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, value)) {
    location = PathDirectory(UnquotedPath(value));
  }
  if (location.empty()) return false;
  const std::wstring folder = DeletableInstallFolder(location);
  if (!folder.empty()) ShellDeletePath(folder);
  wchar_t appData[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) {
    ShellDeletePath(std::wstring(appData) + kPerUserDataFolder);
  }
  return true;
}

bool RemoveDisplayShortcut() {
  std::wstring shortcut;
  if (ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayShortcut", REG_SZ, shortcut) &&
      IsDeletableShortcut(shortcut)) {
    ShellDeletePath(NormalizeLocalPath(shortcut));
  }
  return true;
}

bool RemoveRegistryKeys() {
  const bool removed = DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
  DeleteRegTree(HKEY_CURRENT_USER, kClientKey);
  DeleteRegTree(HKEY_CLASSES_ROOT, kClientKey);
  return removed;
}
