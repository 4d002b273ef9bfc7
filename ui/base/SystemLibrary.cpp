#include "ui/base/SystemLibrary.h"

// delayimp.h needs the Windows types first.
#include <delayimp.h>

#include <cwchar>

namespace SkinUI {

namespace {

// Systems without the library search-order update reject the LOAD_LIBRARY_SEARCH_* flags.
bool SearchFlagsRejected(HMODULE module) {
  return module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER;
}

bool IsBareFileName(const wchar_t* name) {
  if (name == nullptr || name[0] == 0 || wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) {
    return false;
  }
  return wcspbrk(name, L"\\/:") == nullptr;
}

// "C:\..." or "\\server\..." (also "\\?\..."): a path that names one file wherever we run.
bool IsFullPath(const wchar_t* path) {
  const bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && path[2] == L'\\';
  const bool unc = path[0] == L'\\' && path[1] == L'\\';
  return drive || unc;
}

// The delay-load helper asks this hook before it loads a delay-loaded library (gdiplus.dll, see
// cmake/GdiplusDelayLoad.cmake); left to itself it would search for the bare name.
FARPROC WINAPI LoadDelayedLibrary(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;
  }
  wchar_t name[MAX_PATH] = {};
  HMODULE module = nullptr;
  if (MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH) > 0) {
    module = LoadSystemLibrary(name);
  }
  if (module == nullptr) {
    // Fail as the helper fails for a missing library, but without its search by name.
    info->dwLastError = GetLastError();
    // The helper's own failures carry the record itself: handlers read its fields.
    ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
    RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
  }
  return reinterpret_cast<FARPROC>(module);
}

}  // namespace

bool RestrictLibrarySearchToSystemFolder() {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return true;
  }
  // At least the working folder leaves the search.
  SetDllDirectoryW(L"");
  return false;
}

HMODULE LoadSystemLibraryByFullPath(const wchar_t* fileName) {
  if (!IsBareFileName(fileName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  wchar_t path[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + 1 + wcslen(fileName) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  path[length] = L'\\';
  wcscpy(path + length + 1, fileName);
  return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadSystemLibrary(const wchar_t* fileName) {
  if (!IsBareFileName(fileName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (SearchFlagsRejected(module)) {
    module = LoadSystemLibraryByFullPath(fileName);
  }
  return module;
}

HMODULE LoadPluginLibrary(const wchar_t* path) {
  if (path == nullptr) {
    return nullptr;
  }
  if (IsBareFileName(path)) {
    return LoadSystemLibrary(path);
  }
  if (!IsFullPath(path)) {
    // A relative path would be looked for beside the executable and in the working folder.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMODULE module =
      LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (SearchFlagsRejected(module)) {
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return module;
}

}  // namespace SkinUI

// Read by the delay-load helper of the C runtime library.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = SkinUI::LoadDelayedLibrary;
}
