#pragma once
#include <windows.h>

#include <string>

#include "app/UninstallReport.h"

// The version the log names.
constexpr wchar_t kUninstallerVersion[] = L"1.0.0";

// The log an administrator asks for with /LOG: UTF-8 text, one line per event, in a file made
// new for it. The uninstaller runs elevated, so a path a user points it at is never written
// through a link: an existing regular file (one name, at its own real path) is replaced, anything
// else refuses the log. Counts what it is told (the exit code's tally) whether or not a file is
// open. Owns its file handle.
class CUninstallLog : public CUninstallTallyReport {
 public:
  CUninstallLog() = default;
  ~CUninstallLog();
  CUninstallLog(const CUninstallLog&) = delete;
  CUninstallLog& operator=(const CUninstallLog&) = delete;

  // Opens `path` (absolute), or DefaultLogPath() when it is empty. False with the system error
  // code when the file cannot be made or `path` is a link, a folder, a file with more names or
  // lies behind a link; nothing is written then and nothing at `path` changed.
  bool Open(const std::wstring& path, DWORD& error);
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  // The path of the open file.
  const std::wstring& Path() const { return path_; }

  // The lines every log begins with: version, time, command line, Windows version, account and
  // elevation, the user whose profile is cleaned.
  void WriteHeader(const std::wstring& commandLine);
  // The exit code and its reason in words.
  void WriteExitCode(DWORD code);
  void WriteLine(const std::wstring& text);

  void StepEnded(const wchar_t* step, bool succeeded, const std::wstring& detail) override;
  void ItemStayed(const std::wstring& item, DWORD error) override;
  void ItemScheduled(const std::wstring& item) override;
  void RegistrationKept() override;
  void Note(const std::wstring& text) override { WriteLine(text); }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;  // owned
  std::wstring path_;
};

// "<temporary folder of the running account>\Quorvex VPN Uninstall <yyyyMMdd-HHmmss>.log";
// empty when the folder is unknown.
std::wstring DefaultLogPath();

// The user whose profile the per-user steps clean, in words (who, and how they were found), or why
// nobody's is.
std::wstring ProfileUserForCleaning();

// The account running this process as "DOMAIN\name", and whether its token is elevated.
std::wstring RunningAccount(bool& elevated);
