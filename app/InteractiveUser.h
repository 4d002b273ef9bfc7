#pragma once
#include <windows.h>
#include <shtypes.h>

#include <functional>
#include <string>

// The user whose profile the per-user steps clean (data folder, proxy, autostart values and
// client key of their hive, Start-menu entries). That is the user of the session, not the account
// running the uninstaller: under over-the-shoulder elevation that account is an administrator's,
// run by a fleet tool it is SYSTEM. Owns its token and its hive key; move-only.
class InteractiveUser {
 public:
  InteractiveUser() = default;  // nobody, without a reason
  ~InteractiveUser();
  InteractiveUser(InteractiveUser&& other) noexcept;
  InteractiveUser& operator=(InteractiveUser&& other) noexcept;
  InteractiveUser(const InteractiveUser&) = delete;
  InteractiveUser& operator=(const InteractiveUser&) = delete;

  // The choice: OfConsoleSession when this process runs as SYSTEM, OfShell otherwise.
  static InteractiveUser OfSession();
  // The user of the process owning the shell window of this process's session, else of the
  // system's explorer.exe running in it. Nobody when neither is there or its token is out of reach.
  static InteractiveUser OfShell();
  // The user logged on at the active console session (WTSQueryUserToken, which Windows grants
  // to SYSTEM only). Nobody when no one is.
  static InteractiveUser OfConsoleSession();
  // The user `token` belongs to (opened with TOKEN_QUERY | TOKEN_DUPLICATE; the caller keeps
  // it): their hive under HKEY_USERS, an impersonation token of their own. `how` says how they
  // were found, for Description. Nobody when the token cannot be read or their hive is not loaded.
  static InteractiveUser OfToken(HANDLE token, const std::wstring& how);
  // Stands in for a user where the system has only one (tests): `hiveRoot`\`hiveSubkey` is their
  // HKEY_CURRENT_USER (opened here), `profile` their profile folder, below which their known
  // folders lie where Windows puts them by default. No token: nothing runs as them.
  static InteractiveUser StandIn(HKEY hiveRoot, const wchar_t* hiveSubkey, const std::wstring& profile);
  // Nobody, for `reason` (in words).
  static InteractiveUser Nobody(const std::wstring& reason);

  // False for nobody: the per-user steps are then skipped.
  bool Present() const { return hive_ != nullptr; }
  // The root of their HKEY_CURRENT_USER; null for nobody. Owned here.
  HKEY Hive() const { return hive_; }
  // One of their known folders (FOLDERID_RoamingAppData, FOLDERID_StartMenu, ...), as
  // SHGetKnownFolderPath gives it for their token, without creating it; empty when unknown.
  std::wstring KnownFolder(REFKNOWNFOLDERID id) const;
  // Who they are and how they were found ("HOST\name (S-1-5-21-...), the user of the session's
  // shell"), or that there is nobody and why; for the log.
  const std::wstring& Description() const { return description_; }
  // Runs `action` on the calling thread as this user (impersonating their token) and reverts to
  // the thread's own identity before returning. False, and `action` not run, when there is no
  // token (nobody, a stand-in) or the impersonation is refused.
  bool RunAsUser(const std::function<void()>& action) const;

 private:
  void Reset();

  HANDLE token_ = nullptr;  // impersonation token, owned; null for nobody and stand-ins
  HKEY hive_ = nullptr;     // owned
  std::wstring profile_;    // stand-ins only
  std::wstring description_;
};

// The token of `process` (opened with PROCESS_QUERY_LIMITED_INFORMATION) with TOKEN_QUERY |
// TOKEN_DUPLICATE. A process of another account denies that to an administrator unless
// SeDebugPrivilege is enabled: it is then enabled on the calling thread alone, for the one call,
// and the thread is back to its own identity on return. Null on failure; the caller closes it.
HANDLE OpenUserTokenOf(HANDLE process);

// Who the worker cleans for: InteractiveUser::OfSession, unless a test put its own chooser in
// place (SetInteractiveUserChooser; null puts the real choice back). Set only while no worker runs.
using InteractiveUserChooser = InteractiveUser (*)();
InteractiveUser ChooseInteractiveUser();

// The account of `token` as "DOMAIN\\name"; empty when the token or the account cannot be read.
std::wstring AccountOfToken(HANDLE token);
void SetInteractiveUserChooser(InteractiveUserChooser chooser);
