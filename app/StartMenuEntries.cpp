#include "app/StartMenuEntries.h"

#include <windows.h>
#include <shlobj.h>

#include <string>

#include "app/ClientFolders.h"
#include "app/FolderRemoval.h"
#include "app/HeldFolder.h"

namespace {
constexpr wchar_t kProductName[] = L"Quorvex";
constexpr int kFolderBufferUnits = 1024;
}  // namespace

void RemoveStartMenuEntries() {
  wchar_t startMenu[kFolderBufferUnits] = {};
  if (!SHGetSpecialFolderPathW(nullptr, startMenu, CSIDL_STARTMENU, FALSE)) return;
  // Held, not followed if it is a link, and only at its own real path: the shortcuts are deleted
  // inside the folder that was checked.
  HeldFolder folder = HeldFolder::Open(NormalizedLongPath(std::wstring(startMenu) + L"\\" + kProductName));
  if (!folder.Held()) return;
  DeleteFileInHeldFolder(folder, std::wstring(kProductName) + L".lnk");
  DeleteFileInHeldFolder(folder, std::wstring(L"Remove ") + kProductName + L".lnk");
  DeleteHeldFolderIfEmpty(folder);
}
