#pragma once
#include <windows.h>

#include <string>
#include <vector>

// The client's uninstall registration (HKEY_LOCAL_MACHINE) and its per-user and class keys.
constexpr wchar_t kUninstallKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvex VPN";
constexpr wchar_t kClientKey[] = L"Software\\Quorvex VPN";  // in the user's hive and under HKEY_CLASSES_ROOT
constexpr wchar_t kPerUserDataFolder[] = L"\\Quorvex";     // below the user's roaming AppData folder

// Where ReadRegValue met a value: whether it exists (read or not: too long, say), and the
// registry view it lives in (0: the process's default view; KEY_WOW64_64KEY: the 64-bit view).
struct RegValueOrigin {
  bool present = false;
  REGSAM view = 0;
};

// Reads a value as text (whatever its stored type), up to 5120 UTF-16 units. Tries the 64-bit
// view of the key when the default view has the key but not the value. `out` is cleared first
// and stays empty on failure. `origin`, when given, says whether and where the value was met.
bool ReadRegValue(HKEY root, const wchar_t* subkey, const wchar_t* valueName, DWORD expectedType,
                  std::wstring& out, RegValueOrigin* origin = nullptr);

// The path up to and including its last slash or backslash; the path itself when it has neither.
std::wstring PathDirectory(const std::wstring& path);

// The program a command line names: the text inside a leading pair of double quotes
// ("\"C:\a b\u.exe\" /S" gives "C:\a b\u.exe"), or, unquoted, the text up to and including the
// first ".exe" that ends the value or is followed by white space ("C:\a b\u.exe /S" gives
// "C:\a b\u.exe"); without such an ".exe", the whole value. Leading and trailing white space is
// not part of it. Empty when a quote is left open or the closing quote is followed by more than
// white space.
std::wstring CommandProgramPath(const std::wstring& value);

// Deletes a file, or a folder with all its contents, silently and not into the recycle bin.
// Returns the shell's result: 0 on success.
int ShellDeletePath(const std::wstring& path);

// Deletes a key with all its subkeys and values, in the process's default registry view
// (`view` 0) or in the one `view` names (KEY_WOW64_64KEY, KEY_WOW64_32KEY); true on success.
bool DeleteRegTree(HKEY root, const wchar_t* subkey, REGSAM view = 0);

struct ClientFolders;
class IUninstallReport;
class InteractiveUser;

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
// `goesLater` (may be empty) is the image of the process waiting for this uninstaller: it and the
// folders holding it go to `later` (when given) instead of counting as left. What is scheduled
// and what stays is told to `report` when there is one.
InstallFolderOutcome RemoveInstallLocation(ClientFolders& client, const std::wstring& goesLater = std::wstring(),
                                           IUninstallReport* report = nullptr,
                                           std::vector<std::wstring>* later = nullptr);

// Deletes the file named by "DisplayShortcut" when it is a shell link (".lnk") whose recorded
// target lies inside the installation folder, through a handle opened without following a link,
// and only when its real path is the path named. Always true.
bool RemoveDisplayShortcut(const ClientFolders& client);

// Deletes the uninstall registration (unless `keepUninstallKey`: the user can still retry), then
// the per-user key in `user`'s hive (none for nobody) and the class key; the result is whether the
// uninstall registration was deleted. `uninstallKeyView` is the view its values were read through
// (RegValueOrigin): when that is not the default one, the key goes in both views.
bool RemoveRegistryKeys(const InteractiveUser& user, bool keepUninstallKey = false, REGSAM uninstallKeyView = 0);
