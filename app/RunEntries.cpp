#include "app/RunEntries.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/ClientFolders.h"
#include "app/DeletionGuard.h"
#include "app/InteractiveUser.h"

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr DWORD kNameUnits = 16384;     // the longest value name the registry allows, and one
constexpr DWORD kCommandUnits = 32768;

std::wstring Expanded(const std::wstring& text) {
  std::vector<wchar_t> buffer(kCommandUnits, 0);
  const DWORD length = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), kCommandUnits);
  return length == 0 || length > kCommandUnits ? text : std::wstring(buffer.data());
}

bool EndsWithExe(const std::wstring& text) {
  return text.size() > 4 &&
         CompareStringOrdinal(text.c_str() + text.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names of the values in `key` whose command starts a program inside the installation folder.
std::vector<std::wstring> ClientValues(HKEY key, const ClientFolders& client) {
  std::vector<std::wstring> names;
  std::vector<wchar_t> name(kNameUnits + 1, 0);
  std::vector<wchar_t> data(kCommandUnits + 1, 0);
  for (DWORD index = 0;; ++index) {
    DWORD nameUnits = kNameUnits;
    DWORD dataBytes = kCommandUnits * sizeof(wchar_t);
    DWORD type = 0;
    std::fill(data.begin(), data.end(), 0);
    const LONG status = RegEnumValueW(key, index, name.data(), &nameUnits, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
    const std::wstring program = NormalizeLocalPath(CommandProgram(data.data()));
    if (!program.empty() && IsInsideInstallFolder(client, program)) {
      names.emplace_back(name.data(), nameUnits);
    }
  }
  return names;
}

}  // namespace

std::wstring CommandProgram(const std::wstring& command) {
  std::wstring text = Expanded(command);
  const size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return std::wstring();
  text.erase(0, first);
  if (text[0] == L'"') {
    const size_t close = text.find(L'"', 1);
    return close == std::wstring::npos ? text.substr(1) : text.substr(1, close - 1);
  }
  // Unquoted, the program is the shortest run of words that names one, as the system finds it:
  // an existing file (with or without ".exe" added), or a name ending in ".exe" (the client's
  // own program is gone by now).
  for (size_t end = text.find_first_of(L" \t");; end = text.find_first_of(L" \t", end + 1)) {
    const std::wstring candidate = text.substr(0, end);
    if (EndsWithExe(candidate) || IsFile(candidate) || IsFile(candidate + L".exe")) return candidate;
    if (end == std::wstring::npos) break;
  }
  return text.substr(0, text.find_first_of(L" \t"));
}

void RemoveRunEntries(const ClientFolders& client, const InteractiveUser& user) {
  if (client.install.empty()) return;
  const HKEY roots[] = {user.Hive(), HKEY_LOCAL_MACHINE};
  const REGSAM views[] = {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
  for (HKEY root : roots) {
    if (!root) continue;
    for (REGSAM view : views) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(root, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key) != ERROR_SUCCESS) continue;
      // Listed first, deleted after: deleting while enumerating would skip values.
      for (const std::wstring& name : ClientValues(key, client)) RegDeleteValueW(key, name.c_str());
      RegCloseKey(key);
    }
  }
}
