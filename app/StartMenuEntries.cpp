#include "app/StartMenuEntries.h"

#include <windows.h>
#include <knownfolders.h>

#include <string>

#include "app/ClientFolders.h"
#include "app/FolderRemoval.h"
#include "app/HeldFolder.h"
#include "app/InteractiveUser.h"

namespace {
constexpr wchar_t kProductName[] = L"Quorvex";
}  // namespace

void RemoveStartMenuEntries(const InteractiveUser& user) {
  const std::wstring startMenu = user.KnownFolder(FOLDERID_StartMenu);
  if (startMenu.empty()) return;
  // Held, not followed if it is a link, and only at its own real path: the shortcuts are deleted
  // inside the folder that was checked.
  HeldFolder folder = HeldFolder::Open(NormalizedLongPath(startMenu + L"\\" + kProductName));
  if (!folder.Held()) return;
  DeleteFileInHeldFolder(folder, std::wstring(kProductName) + L".lnk");
  DeleteFileInHeldFolder(folder, std::wstring(L"Remove ") + kProductName + L".lnk");
  DeleteHeldFolderIfEmpty(folder);
}
