/*
 * Finds the user whose profile the per-user steps clean, and wraps their impersonation token and
 * their HKEY_USERS hive key in an InteractiveUser. OfSession picks one of two paths. As SYSTEM,
 * the console session's token comes from WTSQueryUserToken. Otherwise a shell process of this
 * session (the shell-window owner, then each system explorer.exe) gives its token, with
 * SeDebugPrivilege enabled on this thread alone when access is denied. Both paths end in OfToken,
 * which reads the SID, duplicates the token and opens the loaded hive; each failure gives Nobody
 * with a reason. A chooser held in a global can replace the whole choice.
 */
#include "app/InteractiveUser.h"

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <utility>
#include <vector>

#include "app/HeldFolder.h"
#include "app/ModuleFunction.h"
#include "ui/base/SystemLibrary.h"

namespace {

// Null means the real choice. It is read without any lock, so it may only be swapped while no
// worker runs.
InteractiveUserChooser g_chooser = nullptr;

using WTSQueryUserTokenFn = BOOL(WINAPI*)(ULONG, PHANDLE);

// The value WTSGetActiveConsoleSessionId gives when no session is attached. SessionOf also returns
// it on failure, so an unreadable session is never taken as session 0.
constexpr DWORD kNoConsoleSession = 0xFFFFFFFF;
// Room for the longest extended-length path, 32767 units plus the terminator, so an image name is
// never cut short.
constexpr DWORD kPathUnits = 32768;

// A kernel handle closed when it goes out of scope.
class ScopedHandle {
 public:
  // Null means no handle. The class suits calls that report failure with null, as the token and
  // process opens here do.
  explicit ScopedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE Get() const { return handle_; }
  HANDLE* Receive() { return &handle_; }

 private:
  HANDLE handle_;  // owned
};

// Impersonates `token` on the calling thread for as long as the object lives.
class ImpersonationScope {
 public:
  // Active is false when the impersonation fails. The destructor then does not revert, and callers
  // must not run as the user.
  explicit ImpersonationScope(HANDLE token) : active_(ImpersonateLoggedOnUser(token) != FALSE) {}
  ~ImpersonationScope() {
    // A thread that cannot go back to its own identity must not go on as the user.
    if (active_ && !RevertToSelf()) TerminateProcess(GetCurrentProcess(), ERROR_INSTALL_FAILURE);
  }
  ImpersonationScope(const ImpersonationScope&) = delete;
  ImpersonationScope& operator=(const ImpersonationScope&) = delete;
  bool Active() const { return active_; }

 private:
  bool active_;
};

// The thread as itself with SeDebugPrivilege enabled, for as long as the object lives: the
// privilege is enabled on a copy of the process's token on this thread only, never on the process.
class DebugPrivilegeScope {
 public:
  // Impersonating a copy of the process token gives the thread a token of its own to change. If
  // that fails, nothing else is tried and Enabled stays false.
  DebugPrivilegeScope() : impersonating_(ImpersonateSelf(SecurityImpersonation) != FALSE) {
    if (!impersonating_) return;
    ScopedHandle token;
    // OpenAsSelf is TRUE, so access is checked against the process's identity rather than the
    // thread's new token.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, TRUE, token.Receive())) return;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, SE_DEBUG_NAME, &privileges.Privileges[0].Luid)) return;
    // Succeeds with ERROR_NOT_ALL_ASSIGNED when the account lacks the privilege.
    enabled_ = AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr) &&
               GetLastError() == ERROR_SUCCESS;
  }
  ~DebugPrivilegeScope() {
    if (impersonating_ && !RevertToSelf()) TerminateProcess(GetCurrentProcess(), ERROR_INSTALL_FAILURE);
  }
  DebugPrivilegeScope(const DebugPrivilegeScope&) = delete;
  DebugPrivilegeScope& operator=(const DebugPrivilegeScope&) = delete;
  bool Enabled() const { return enabled_; }

 private:
  bool impersonating_;
  bool enabled_ = false;
};

// Appended to reasons in descriptions: error 5 gives " (error 5)".
std::wstring ErrorText(DWORD error) { return L" (error " + std::to_wstring(error) + L")"; }

// The user's SID of `token` in `buffer`; null when the token cannot be read.
PSID TokenUserSid(HANDLE token, std::vector<BYTE>& buffer) {
  DWORD size = 0;
  // This first call only asks for the size. It fails and fills `size`; a size of zero means the
  // token cannot be read at all.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  buffer.assign(size, 0);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return nullptr;
  // The SID points into `buffer`, so it is valid only while the caller keeps that buffer
  // unchanged.
  return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  // Empty on failure. OfToken then skips opening the hive and reports ERROR_INVALID_SID.
  if (!ConvertSidToStringSidW(sid, &text)) return std::wstring();
  std::wstring result(text);
  // The system allocated the text, and it is freed with LocalFree once copied.
  LocalFree(text);
  return result;
}

// "DOMAIN\name", or empty when the account cannot be looked up.
std::wstring AccountName(PSID sid) {
  wchar_t name[256] = {}, domain[256] = {};
  DWORD nameUnits = 256, domainUnits = 256;
  SID_NAME_USE use;
  // A name or domain longer than 255 units makes the lookup fail, which gives an empty result.
  if (!LookupAccountSidW(nullptr, sid, name, &nameUnits, domain, &domainUnits, &use)) return std::wstring();
  return domain[0] ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

bool RunningAsSystem() {
  ScopedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  std::vector<BYTE> buffer;
  const PSID sid = TokenUserSid(token.Get(), buffer);
  // Only the exact LocalSystem SID counts; any other account takes the shell path.
  return sid && IsWellKnownSid(sid, WinLocalSystemSid);
}

DWORD SessionOf(DWORD processId) {
  DWORD session = kNoConsoleSession;
  return ProcessIdToSessionId(processId, &session) ? session : kNoConsoleSession;
}

// The system's own explorer.exe (in the Windows folder, or the system folder where Wine keeps it),
// not a program that merely has its name.
bool IsSystemExplorer(HANDLE process) {
  std::vector<wchar_t> image(kPathUnits, 0);
  DWORD size = kPathUnits;
  // On success `size` holds the units written without the terminator, so the string holds exactly
  // the path.
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) return false;
  const std::wstring path(image.data(), size);
  wchar_t folder[MAX_PATH + 1] = {};
  // Both folders are tried because under Wine explorer.exe sits in the system folder.
  for (UINT (WINAPI* folderOf)(LPWSTR, UINT) : {&GetWindowsDirectoryW, &GetSystemDirectoryW}) {
    const UINT units = folderOf(folder, MAX_PATH);
    // A result below MAX_PATH means the folder was written whole, and the buffer's spare unit
    // keeps it terminated.
    if (units > 0 && units < MAX_PATH && SamePath(path, std::wstring(folder) + L"\\explorer.exe")) return true;
  }
  return false;
}

DWORD ShellWindowOwner() {
  DWORD owner = 0;
  // Zero when the session has no shell window; then only explorer.exe processes are candidates.
  if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &owner);
  return owner;
}

// The processes that may be the session's shell, best first: the owner of the shell window, then
// each explorer.exe of the session.
std::vector<DWORD> ShellCandidates(DWORD session, DWORD shellOwner) {
  std::vector<DWORD> candidates;
  // The shell owner is listed only when it is in the same session. The loop skips it, so it is
  // never listed twice.
  if (shellOwner && SessionOf(shellOwner) == session) candidates.push_back(shellOwner);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return candidates;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Only the file name is compared here, without regard to case. OfShell then checks the full
    // image path with IsSystemExplorer.
    if (entry.th32ProcessID != shellOwner && SessionOf(entry.th32ProcessID) == session &&
        CompareStringOrdinal(entry.szExeFile, -1, L"explorer.exe", -1, TRUE) == CSTR_EQUAL) {
      candidates.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return candidates;
}

// Where Windows puts a profile's known folders by default; what a stand-in's folders are.
std::wstring DefaultKnownFolder(const std::wstring& profile, REFKNOWNFOLDERID id) {
  const struct {
    const KNOWNFOLDERID* id;
    const wchar_t* below;
  } folders[] = {
      {&FOLDERID_Profile, L""},
      {&FOLDERID_RoamingAppData, L"\\AppData\\Roaming"},
      {&FOLDERID_LocalAppData, L"\\AppData\\Local"},
      {&FOLDERID_StartMenu, L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
      {&FOLDERID_Programs, L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {&FOLDERID_Desktop, L"\\Desktop"},
      {&FOLDERID_Documents, L"\\Documents"},
  };
  for (const auto& folder : folders) {
    if (IsEqualGUID(*folder.id, id)) return profile + folder.below;
  }
  return std::wstring();
}

}  // namespace

InteractiveUser::~InteractiveUser() { Reset(); }

// The default member initialisers leave this object empty, so the move assignment's Reset has
// nothing to close.
InteractiveUser::InteractiveUser(InteractiveUser&& other) noexcept { *this = std::move(other); }

InteractiveUser& InteractiveUser::operator=(InteractiveUser&& other) noexcept {
  if (this != &other) {
    Reset();
    // std::exchange leaves `other` with null handles, so its destructor does not close what this
    // object now owns.
    token_ = std::exchange(other.token_, nullptr);
    hive_ = std::exchange(other.hive_, nullptr);
    profile_ = std::move(other.profile_);
    description_ = std::move(other.description_);
  }
  return *this;
}

void InteractiveUser::Reset() {
  if (token_) CloseHandle(token_);
  if (hive_) RegCloseKey(hive_);
  token_ = nullptr;
  hive_ = nullptr;
}

HANDLE OpenUserTokenOf(HANDLE process) {
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return token;
  // Only ERROR_ACCESS_DENIED is worth retrying with the debug privilege; any other error gives
  // null at once.
  if (GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
  // Another account's process (over-the-shoulder elevation): its token opens to an administrator
  // with SeDebugPrivilege enabled.
  DebugPrivilegeScope debug;
  // `debug` is destroyed as the function returns, so the thread is back to its own identity before
  // the caller uses the token.
  if (!debug.Enabled() || !OpenProcessToken(process, TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return nullptr;
  return token;
}

// SYSTEM is checked first because WTSQueryUserToken works only for it.
InteractiveUser InteractiveUser::OfSession() { return RunningAsSystem() ? OfConsoleSession() : OfShell(); }

InteractiveUser InteractiveUser::OfShell() {
  // Asked for first: the session's desktop, and under Wine the explorer process serving it, is
  // then there to be found.
  GetDesktopWindow();
  // The session of this process, not the console's, is the one whose shell is searched.
  const DWORD session = SessionOf(GetCurrentProcessId());
  const DWORD shellOwner = ShellWindowOwner();
  for (DWORD processId : ShellCandidates(session, shellOwner)) {
    ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    // The shell-window owner is taken whatever its image; every other candidate must be the
    // system's explorer.exe. A process that cannot be opened is skipped.
    if (!process.Get() || (processId != shellOwner && !IsSystemExplorer(process.Get()))) continue;
    ScopedHandle token(OpenUserTokenOf(process.Get()));
    if (!token.Get()) continue;
    InteractiveUser user = OfToken(token.Get(), L"the user of the session's shell");
    // A candidate whose hive is not loaded, or whose token cannot be read, is passed over for the
    // next one.
    if (user.Present()) return user;
  }
  return Nobody(L"no shell of a user runs in session " + std::to_wstring(session));
}

InteractiveUser InteractiveUser::OfConsoleSession() {
  const DWORD session = WTSGetActiveConsoleSessionId();
  if (session == kNoConsoleSession) return Nobody(L"no session is attached to the console");
  HMODULE wtsapi = SkinUI::LoadSystemLibrary(L"wtsapi32.dll");
  const auto queryUserToken = ModuleFunction<WTSQueryUserTokenFn>(wtsapi, "WTSQueryUserToken");
  ScopedHandle token;
  // If the library or the function is missing, queryUserToken is null and the lookup counts as
  // failed.
  const bool got = queryUserToken && queryUserToken(session, token.Receive());
  // The error is saved before FreeLibrary, which could overwrite it.
  const DWORD error = GetLastError();
  if (wtsapi) FreeLibrary(wtsapi);
  if (!got) {
    return Nobody(L"no user is logged on at the console session " + std::to_wstring(session) + ErrorText(error));
  }
  // `token` is closed on return; OfToken keeps a duplicate of its own.
  return OfToken(token.Get(), L"the user of the active console session");
}

InteractiveUser InteractiveUser::OfToken(HANDLE token, const std::wstring& how) {
  std::vector<BYTE> buffer;
  const PSID sid = TokenUserSid(token, buffer);
  if (!sid) return Nobody(L"the token of " + how + L" cannot be read" + ErrorText(GetLastError()));
  const std::wstring sidText = SidText(sid);
  std::wstring name = AccountName(sid);
  if (name.empty()) name = L"an account unknown here";
  InteractiveUser user;
  // The impersonation duplicate is what RunAsUser impersonates and KnownFolder passes to the
  // shell. The caller's token stays the caller's.
  if (!DuplicateTokenEx(token, TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, nullptr, SecurityImpersonation,
                        TokenImpersonation, &user.token_)) {
    user.token_ = nullptr;
    return Nobody(L"the token of " + name + L" cannot be duplicated" + ErrorText(GetLastError()));
  }
  // A user's hive is under HKEY_USERS by SID only while it is loaded; without it the user counts
  // as nobody.
  const LONG opened = sidText.empty() ? ERROR_INVALID_SID
                                      : RegOpenKeyExW(HKEY_USERS, sidText.c_str(), 0, KEY_READ, &user.hive_);
  if (opened != ERROR_SUCCESS) {
    user.hive_ = nullptr;
    return Nobody(L"the registry of " + name + L" (" + sidText + L") is not loaded" +
                  ErrorText(static_cast<DWORD>(opened)));
  }
  // This gives, for example, "HOST\name (S-1-5-21-...), the user of the active console session".
  user.description_ = name + L" (" + sidText + L"), " + how;
  return user;
}

InteractiveUser InteractiveUser::StandIn(HKEY hiveRoot, const wchar_t* hiveSubkey, const std::wstring& profile) {
  InteractiveUser user;
  if (RegOpenKeyExW(hiveRoot, hiveSubkey, 0, KEY_READ, &user.hive_) != ERROR_SUCCESS) {
    user.hive_ = nullptr;
    return Nobody(L"the stand-in's registry cannot be opened");
  }
  user.profile_ = profile;
  user.description_ = L"a stand-in user (" + profile + L")";
  return user;
}

InteractiveUser InteractiveUser::Nobody(const std::wstring& reason) {
  InteractiveUser user;
  // With no hive, Present is false and every per-user step is skipped.
  user.description_ = L"nobody: " + reason + L"; the per-user steps are skipped";
  return user;
}

std::wstring InteractiveUser::KnownFolder(REFKNOWNFOLDERID id) const {
  if (!hive_) return std::wstring();
  // Only StandIn users have a hive without a token. Their folders come from the default layout
  // below `profile_`.
  if (!token_) return DefaultKnownFolder(profile_, id);
  PWSTR path = nullptr;
  std::wstring result;
  // KF_FLAG_DONT_VERIFY returns the path without checking or creating the folder. A failed call
  // leaves `result` empty.
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, token_, &path)) && path) result = path;
  // CoTaskMemFree accepts null, so the failure path needs no check.
  CoTaskMemFree(path);
  return result;
}

bool InteractiveUser::RunAsUser(const std::function<void()>& action) const {
  if (!token_) return false;
  // The scope reverts on return, after `action` has run. If the revert fails, the process ends
  // rather than go on as the user.
  ImpersonationScope scope(token_);
  if (!scope.Active()) return false;
  action();
  return true;
}

// A test's chooser replaces the whole choice, including the SYSTEM check.
InteractiveUser ChooseInteractiveUser() { return g_chooser ? g_chooser() : InteractiveUser::OfSession(); }

void SetInteractiveUserChooser(InteractiveUserChooser chooser) { g_chooser = chooser; }

std::wstring AccountOfToken(HANDLE token) {
  std::vector<BYTE> buffer;
  const PSID sid = TokenUserSid(token, buffer);
  return sid ? AccountName(sid) : std::wstring();
}
