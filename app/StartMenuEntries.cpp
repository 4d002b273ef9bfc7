#include "app/StartMenuEntries.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace {
constexpr wchar_t kProductName[] = L"Quorvex";
constexpr int kFolderBufferUnits = 1024;
}  // namespace

void RemoveStartMenuEntries() {
  wchar_t startMenu[kFolderBufferUnits] = {};
  if (!SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, FALSE)) return;
  const std::wstring folder = std::wstring(startMenu) + L"\\" + kProductName;
  const std::wstring clientShortcut = folder + L"\\" + kProductName + L".lnk";
  const std::wstring removalShortcut = folder + L"\\Remove " + kProductName + L".lnk";
  DeleteFileW(clientShortcut.c_str());
  DeleteFileW(removalShortcut.c_str());
  RemoveDirectoryW(folder.c_str());
}
