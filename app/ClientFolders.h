#pragma once
#include <windows.h>

#include <string>

#include "app/HeldFolder.h"

class InteractiveUser;

// Where the client lives, judged once before anything is changed. Paths are normalised local
// paths (DeletionGuard's NormalizeLocalPath) without a trailing separator.
struct ClientFolders {
  // "UninstallString" names an existing file with the same contents as this uninstaller: the
  // registration is this client's.
  bool installNamed = false;
  // "UninstallString" exists (whether or not it names anything), and the registry view it was
  // read through (0: the default one).
  bool uninstallStringPresent = false;
  REGSAM uninstallKeyView = 0;
  // The folder holding that file, in its long form; empty when it is not named or the deletion
  // guard refuses it (a system or user folder).
  std::wstring install;
  // Its 8.3 form when that differs (a command or a link may name the folder so), else empty.
  std::wstring installShort;
  // The per-user data folder: "Quorvex" in the roaming AppData folder of the user whose profile
  // is cleaned; empty when there is nobody or the folder lookup fails.
  std::wstring data;
  // Each top folder, held open from the moment it was found to be the client's until its removal
  // (RemoveInstallLocation): `install` when it is set (its real path is `install`), and `data`
  // once the registration names this uninstaller (Refused when its real path is not `data` or
  // the deletion guard refuses it). Owned here; the removal closes them.
  HeldFolder installFolder;
  HeldFolder dataFolder;
};

// Reads the registration and compares the file it names with the running uninstaller; opens the
// folders it proves to be the client's. The data folder is `user`'s, and none for nobody.
ClientFolders LocateClientFolders(const InteractiveUser& user);

// The full path of the running uninstaller's own file (the copy it was relaunched as).
std::wstring RunningExecutablePath();

// True when both names open as files of the same size and the same bytes.
bool SameFileContents(const std::wstring& first, const std::wstring& second);

// The path normalised, in its long form when it exists; empty when it is no absolute local path.
std::wstring NormalizedLongPath(const std::wstring& path);

// True when `path` lies inside the installation folder (in either of its forms).
bool IsInsideInstallFolder(const ClientFolders& client, const std::wstring& path);
