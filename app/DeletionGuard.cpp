/*
 * Decides whether a folder or file may be deleted, checking paths against a list of protected
 * folders by comparing path components rather than raw strings. SplitLocalPath reduces a
 * drive-letter path to an upper-case drive and clean names: ".", empty names and ".." are
 * resolved, and trailing dots and spaces are dropped. Every other function in the file works on
 * that form. Each protected entry has a scope: Itself protects the folder and every folder that
 * holds it; ItselfAndChildren also protects its direct children; WholeTree protects everything
 * below it. SystemProtectedFolders gathers the running account's system, program and profile
 * folders with those scopes.
 */
#include "app/DeletionGuard.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace {

using Components = std::vector<std::wstring>;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsForbiddenNameChar(wchar_t c) {
  // Characters Windows does not allow in a name; a path containing one is rejected rather than
  // cleaned.
  return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' ||
         c == L'*';
}

// Drive letter first, then the names below the root; false when not an absolute local path.
bool SplitLocalPath(const std::wstring& path, Components& out) {
  out.clear();
  // The shortest accepted form is drive, colon and separator, as in "C:\". UNC paths and "\\?\"
  // prefixes are rejected.
  if (path.size() < 3) return false;
  const wchar_t drive = path[0];
  if (!((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z'))) return false;
  if (path[1] != L':' || !IsSeparator(path[2])) return false;
  // Clearing bit 0x20 upper-cases the ASCII drive letter, so "c:" and "C:" compare equal.
  out.push_back(std::wstring(1, static_cast<wchar_t>(drive & ~0x20)) + L":");
  size_t pos = 3;
  // `<=` lets the last name be read when the path has no trailing separator. A trailing separator
  // only yields an empty name, which is skipped.
  while (pos <= path.size()) {
    size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::wstring name = path.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == L".") continue;
    if (name == L"..") {
      // ".." is resolved by dropping the last name, so "C:\a\..\b" becomes C:, b. ".." at the root
      // fails rather than being ignored.
      if (out.size() == 1) return false;  // above the drive root
      out.pop_back();
      continue;
    }
    for (wchar_t c : name) {
      if (IsForbiddenNameChar(c)) return false;
    }
    while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) name.pop_back();
    if (name.empty()) return false;  // "..." or " ": no name Windows would keep
    out.push_back(name);
  }
  return true;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// True when `inner` equals `outer` or lies below it.
bool StartsWith(const Components& inner, const Components& outer) {
  if (inner.size() < outer.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i) {
    if (!SameName(inner[i], outer[i])) return false;
  }
  return true;
}

bool IsBelowDriveRoot(const std::wstring& path, Components& components) {
  // At least one name below the drive: a drive root is never deletable.
  return SplitLocalPath(path, components) && components.size() >= 2;
}

void AddFolder(std::vector<ProtectedFolder>& list, const std::wstring& path, ProtectedScope scope) {
  if (!path.empty()) list.push_back(ProtectedFolder{path, scope});
}

void AddCsidl(std::vector<ProtectedFolder>& list, int csidl) {
  // SHGetFolderPathW needs a MAX_PATH buffer; folders it cannot resolve are simply not added.
  wchar_t path[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) {
    AddFolder(list, path, ProtectedScope::Itself);
  }
}

void AddKnownFolder(std::vector<ProtectedFolder>& list, REFKNOWNFOLDERID id, ProtectedScope scope) {
  PWSTR path = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) AddFolder(list, path, scope);
  // Called whether or not the lookup succeeded.
  CoTaskMemFree(path);
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// A 32-bit process is told "Program Files (x86)" for Program Files; the 64-bit view of the
// registry names the real one.
void AddProgramFilesFromRegistry(std::vector<ProtectedFolder>& list, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return;
  }
  const wchar_t* const names[] = {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir",
                                  L"CommonFilesDir", L"CommonFilesDir (x86)", L"CommonW6432Dir"};
  for (const wchar_t* name : names) {
    wchar_t value[MAX_PATH + 1] = {};
    DWORD type = 0;
    // The size leaves out the last element of the zero-filled buffer, so the value is always
    // null-terminated.
    DWORD size = MAX_PATH * sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      AddFolder(list, value, ProtectedScope::Itself);
    }
  }
  RegCloseKey(key);
}

}  // namespace

std::wstring NormalizeLocalPath(const std::wstring& path) {
  Components components;
  if (!SplitLocalPath(path, components)) return std::wstring();
  std::wstring result = components[0];
  for (size_t i = 1; i < components.size(); ++i) result += L"\\" + components[i];
  // A drive root keeps its separator ("C:\"); any other result has none.
  if (components.size() == 1) result += L"\\";
  return result;
}

bool IsDeletableFolder(const std::wstring& path, const std::vector<ProtectedFolder>& protectedFolders) {
  Components target;
  if (!IsBelowDriveRoot(path, target)) return false;
  for (const ProtectedFolder& folder : protectedFolders) {
    Components guarded;
    if (!SplitLocalPath(folder.path, guarded)) continue;
    if (StartsWith(guarded, target)) return false;  // the folder itself, or one holding it
    switch (folder.scope) {
      case ProtectedScope::Itself:
        break;
      case ProtectedScope::ItselfAndChildren:
        if (target.size() == guarded.size() + 1 && StartsWith(target, guarded)) return false;
        break;
      case ProtectedScope::WholeTree:
        if (StartsWith(target, guarded)) return false;
        break;
    }
  }
  return true;
}

bool IsDeletableFile(const std::wstring& path, const std::vector<ProtectedFolder>& protectedFolders) {
  Components target;
  if (!IsBelowDriveRoot(path, target)) return false;
  for (const ProtectedFolder& folder : protectedFolders) {
    Components guarded;
    // Only WholeTree entries apply to files: a file directly in an Itself-protected folder such as
    // the desktop may still be deleted.
    if (folder.scope != ProtectedScope::WholeTree || !SplitLocalPath(folder.path, guarded)) continue;
    if (StartsWith(target, guarded)) return false;
  }
  return true;
}

bool IsInsideFolder(const std::wstring& path, const std::wstring& folder) {
  Components inner, outer;
  if (!SplitLocalPath(path, inner) || !SplitLocalPath(folder, outer)) return false;
  // The extra component makes this strict: a folder is not inside itself.
  return inner.size() > outer.size() && StartsWith(inner, outer);
}

std::vector<ProtectedFolder> SystemProtectedFolders() {
  std::vector<ProtectedFolder> list;
  wchar_t path[MAX_PATH + 1] = {};
  // `path` is reused for each query; the temporary folder comes with a trailing separator, which
  // SplitLocalPath drops.
  if (GetWindowsDirectoryW(path, MAX_PATH)) AddFolder(list, path, ProtectedScope::WholeTree);
  if (GetSystemDirectoryW(path, MAX_PATH)) AddFolder(list, path, ProtectedScope::WholeTree);
  if (GetTempPathW(MAX_PATH, path)) AddFolder(list, path, ProtectedScope::Itself);

  const int csidls[] = {
      CSIDL_PROGRAM_FILES,    CSIDL_PROGRAM_FILESX86,        CSIDL_PROGRAM_FILES_COMMON,
      CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA,   CSIDL_PROFILE,
      CSIDL_APPDATA,          CSIDL_LOCAL_APPDATA,           CSIDL_DESKTOPDIRECTORY,
      CSIDL_PERSONAL,         CSIDL_STARTMENU,               CSIDL_PROGRAMS,
      CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS,         CSIDL_COMMON_DESKTOPDIRECTORY,
      CSIDL_COMMON_DOCUMENTS,
  };
  for (int csidl : csidls) AddCsidl(list, csidl);
  // Read through both registry views, so the real Program Files folders are protected even when
  // the 32-bit view reports the x86 ones.
  AddProgramFilesFromRegistry(list, 0);
  AddProgramFilesFromRegistry(list, KEY_WOW64_64KEY);
  AddKnownFolder(list, FOLDERID_UserProfiles, ProtectedScope::ItselfAndChildren);
  const KNOWNFOLDERID* const userFolders[] = {
      &FOLDERID_LocalAppDataLow, &FOLDERID_UserProgramFiles, &FOLDERID_UserProgramFilesCommon,
      &FOLDERID_Downloads,       &FOLDERID_Music,            &FOLDERID_Pictures,
      &FOLDERID_Videos,          &FOLDERID_Favorites,        &FOLDERID_Public,
  };
  for (const KNOWNFOLDERID* id : userFolders) AddKnownFolder(list, *id, ProtectedScope::Itself);

  // AppData has no folder id of its own: it is the parent of Roaming and of Local.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
    AddFolder(list, ParentOf(path), ProtectedScope::Itself);
  }
  // The parent of Local is usually the same AppData folder as above; the duplicate only repeats a
  // check.
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
    AddFolder(list, ParentOf(path), ProtectedScope::Itself);
  }
  return list;
}
