#pragma once
#include <windows.h>

#include <string>

// The client's uninstall registration (HKEY_LOCAL_MACHINE) and its per-user and class keys.
constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvex VPN";
constexpr wchar_t kClientKey[] = L"Software\\Quorvex VPN";  // under HKEY_CURRENT_USER and HKEY_CLASSES_ROOT
constexpr wchar_t kPerUserDataFolder[] = L"\\Quorvex";     // below CSIDL_APPDATA

// Reads a value as text (whatever its stored type), up to 5120 UTF-16 units. Tries the 64-bit
// view of the key when the default view has the key but not the value. `out` is cleared first
// and stays empty on failure.
bool ReadRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD expectedType,
                  std::wstring& out);

// The path up to and including its last slash or backslash; the path itself when it has neither.
std::wstring PathDirectory(const std::wstring& path);

// The path inside a leading pair of double quotes ("\"C:\a b\u.exe\" /S" gives "C:\a b\u.exe");
// any other value unchanged.
std::wstring UnquotedPath(const std::wstring& value);

// Deletes a file, or a folder with all its contents, silently and not into the recycle bin.
// Returns the shell's result: 0 on success.
int ShellDeletePath(const std::wstring& path);

// Deletes a key with all its subkeys and values; true on success.
bool DeleteRegTree(HKEY root, const wchar_t* subkey);

struct ClientFolders;

// What became of the installation folder and the per-user data folder.
enum class InstallFolderOutcome {
  NotNamed,  // "UninstallString" is missing or names no copy of this uninstaller: nothing deleted
  Cleared,   // both gone, or everything left of them is scheduled for deletion at the next restart
  Stayed,    // named, but something of either stays: the guard refused a folder, a folder was not
             // at its own path (a link on the way, or replaced since it was found), or something
             // left could not be scheduled (a link, or a file in a folder others may change)
};

// Deletes the installation folder and the per-user data folder through the handles `client`
// holds, without following links inside them, and schedules what is left of either (files
// still in use, in folders only administrators can change) for deletion at the next restart.
// Deletes nothing unless the registration names this uninstaller. Closes the held folders.
InstallFolderOutcome RemoveInstallLocation(ClientFolders& client);

// Deletes the file named by "DisplayShortcut" when it is a shell link (".lnk") whose recorded
// target lies inside the installation folder, through a handle opened without following a link,
// and only when its real path is the path named. Always true.
bool RemoveDisplayShortcut(const ClientFolders& client);

// Deletes the uninstall registration (unless `keepUninstallKey`: the user can still retry), then
// the per-user and the class key; the result is whether the uninstall registration was deleted.
bool RemoveRegistryKeys(bool keepUninstallKey = false);
