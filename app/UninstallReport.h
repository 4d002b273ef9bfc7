#pragma once
#include <windows.h>

#include <string>

// Exit codes, the ones MSI, Intune and Configuration Manager already understand.
constexpr DWORD kExitSuccess = 0;             // everything of the client was removed
constexpr DWORD kExitRestartNeeded = 3010;    // removed; items go at the next restart
constexpr DWORD kExitCancelled = 1602;        // the user cancelled
constexpr DWORD kExitFailed = 1603;           // something of the client stayed (the log says what)
constexpr DWORD kExitAnotherRunning = 1618;   // another uninstaller of ours is running
constexpr DWORD kExitBadCommandLine = 1639;   // a switch the uninstaller does not know

// What the steps did, as far as the exit code cares.
struct UninstallTally {
  unsigned stayed = 0;      // items of the client that stayed and are not scheduled
  unsigned scheduled = 0;   // items scheduled for deletion at the next restart
  bool registrationKept = false;
};

// 1603 when anything stayed or the registration was kept, else 3010 when anything was scheduled,
// else 0.
DWORD DecideExitCode(const UninstallTally& tally);

// The code's meaning in words, for the log and the help box; "unknown" for any other.
const wchar_t* ExitCodeReason(DWORD code);

// What the uninstall steps tell whoever runs them (the log, and the tally behind the exit code).
class IUninstallReport {
 public:
  // One step ended: its name and whether it did all it meant to; `detail` may be empty.
  virtual void StepEnded(const wchar_t* step, bool succeeded, const std::wstring& detail) = 0;
  // An item of the client stayed and is not scheduled; `error` is the system's error code.
  virtual void ItemStayed(const std::wstring& item, DWORD error) = 0;
  // An item of the client is scheduled for deletion at the next restart.
  virtual void ItemScheduled(const std::wstring& item) = 0;
  // The uninstall registration stays (the user can retry).
  virtual void RegistrationKept() = 0;
  // A line of its own (after the exit code was decided, say).
  virtual void Note(const std::wstring& text) = 0;

 protected:
  ~IUninstallReport() = default;
};

// Counts what it is told; writes nothing.
class CUninstallTallyReport : public IUninstallReport {
 public:
  void StepEnded(const wchar_t*, bool, const std::wstring&) override {}
  void ItemStayed(const std::wstring&, DWORD) override { ++tally_.stayed; }
  void ItemScheduled(const std::wstring&) override { ++tally_.scheduled; }
  void RegistrationKept() override { tally_.registrationKept = true; }
  void Note(const std::wstring&) override {}
  const UninstallTally& Tally() const { return tally_; }

 private:
  UninstallTally tally_;
};
