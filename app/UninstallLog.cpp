/*
 * Writes the /LOG file as UTF-8 lines through CUninstallLog, which extends the tally report, so
 * every reported item is both counted and logged. Open resolves the path to its full form, removes
 * a plain file already there, then creates the file anew and checks its real path, keeping the
 * handle only when all of that holds. WriteHeader gathers the process's account and elevation, the
 * Windows version read from ntdll and the profile user chosen for cleaning. The item overrides
 * call the base class first, so the tally counts even when no file is open.
 */
#include "app/UninstallLog.h"

#include <vector>

#include "app/HeldFolder.h"
#include "app/InteractiveUser.h"
#include "app/ModuleFunction.h"

namespace {

// 32768 UTF-16 units hold the longest extended-length path the system accepts.
constexpr DWORD kPathUnits = 32768;

std::wstring FullPathOf(const std::wstring& path) {
  std::vector<wchar_t> buffer(kPathUnits, 0);
  const DWORD length = GetFullPathNameW(path.c_str(), kPathUnits, buffer.data(), nullptr);
  // A length at or above the buffer size means it did not fit. An unresolved path becomes empty,
  // which Open reports as ERROR_BAD_PATHNAME.
  if (length == 0 || length >= kPathUnits) return std::wstring();
  return std::wstring(buffer.data(), length);
}

// Removes an existing file at `full` when it is a plain file: one name, no link, at its own real
// path. True when nothing is there any more.
bool RemoveExistingPlainFile(const std::wstring& full, DWORD& error) {
  HANDLE file = CreateFileW(full.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    // Nothing there counts as removed. Any other failure to open, such as access denied or a
    // missing folder, fails Open with that code.
    return error == ERROR_FILE_NOT_FOUND;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  bool plain = GetFileInformationByHandle(file, &info) &&
               !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
               info.nNumberOfLinks == 1 && SamePath(RealPathOf(file), full);
  error = plain ? ERROR_SUCCESS : ERROR_CANT_ACCESS_FILE;
  // Deletion goes through the handle just examined, so the file removed is the one checked; it
  // disappears at CloseHandle.
  if (plain && !DeleteOnClose(file)) {
    error = GetLastError();
    plain = false;
  }
  CloseHandle(file);
  return plain;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  // A failed conversion gives an empty string, and then WriteLine writes zero bytes.
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, nullptr, nullptr);
  return out;
}

std::wstring WindowsVersion() {
  // GetVersionEx answers what the manifest declares; ntdll tells the truth.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get = NtdllFunction<RtlGetVersionFn>("RtlGetVersion");
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  // RtlGetVersion returns 0 on success; a missing export or any other status gives "unknown".
  if (!get || get(&info) != 0) return L"unknown";
  wchar_t text[64];
  wsprintfW(text, L"%lu.%lu.%lu", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
  return text;
}

std::wstring Timestamp(const wchar_t* format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t text[64];
  // `format` must take six unsigned fields, in order year, month, day, hour, minute, second; both
  // callers' formats do.
  wsprintfW(text, format, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace

CUninstallLog::~CUninstallLog() {
  if (IsOpen()) CloseHandle(file_);
}

bool CUninstallLog::Open(const std::wstring& path, DWORD& error) {
  error = ERROR_SUCCESS;
  // An empty `path` takes DefaultLogPath(); when that is empty too, FullPathOf fails and the error
  // is ERROR_BAD_PATHNAME.
  const std::wstring full = FullPathOf(path.empty() ? DefaultLogPath() : path);
  if (full.empty()) {
    error = ERROR_BAD_PATHNAME;
    return false;
  }
  if (!RemoveExistingPlainFile(full, error)) return false;
  // A new file only: a link put there since, or an existing file, makes this fail.
  HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  // Made behind a link of a folder on the way (or through a dangling link): not where it was asked.
  if (!SamePath(RealPathOf(file), full)) {
    // Delete-on-close is set before closing, so the file made in the wrong place goes with its
    // handle.
    DeleteOnClose(file);
    CloseHandle(file);
    error = ERROR_CANT_ACCESS_FILE;
    return false;
  }
  // Set only after every check passed. On failure the object stays unopened and WriteLine writes
  // nothing.
  file_ = file;
  path_ = full;
  return true;
}

void CUninstallLog::WriteLine(const std::wstring& text) {
  if (!IsOpen()) return;
  const std::string bytes = Utf8(text + L"\r\n");
  DWORD written = 0;
  WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void CUninstallLog::WriteHeader(const std::wstring& commandLine) {
  bool elevated = false;
  // `elevated` stays false when the token cannot be opened or its elevation cannot be read; the
  // account may still be named.
  const std::wstring account = RunningAccount(elevated);
  WriteLine(std::wstring(L"Quorvex VPN uninstaller ") + kUninstallerVersion);
  WriteLine(L"Time: " + Timestamp(L"%04u-%02u-%02u %02u:%02u:%02u"));
  WriteLine(L"Command line: " + commandLine);
  WriteLine(L"Windows version: " + WindowsVersion());
  WriteLine(L"Account: " + (account.empty() ? std::wstring(L"unknown") : account) +
            (elevated ? L" (elevated)" : L" (not elevated)"));
  const std::wstring user = ProfileUserForCleaning();
  WriteLine(L"Profile cleaned: " + (user.empty() ? std::wstring(L"none") : user));
}

void CUninstallLog::WriteExitCode(DWORD code) {
  wchar_t text[32];
  // With 3010 this gives "Exit code: 3010 (removed; some items are deleted at the next restart)".
  wsprintfW(text, L"Exit code: %lu (", code);
  WriteLine(text + std::wstring(ExitCodeReason(code)) + L")");
}

void CUninstallLog::StepEnded(const wchar_t* step, bool succeeded, const std::wstring& detail) {
  WriteLine(std::wstring(L"Step: ") + step + (succeeded ? L": done" : L": incomplete") +
            (detail.empty() ? std::wstring() : L" (" + detail + L")"));
}

void CUninstallLog::ItemStayed(const std::wstring& item, DWORD error) {
  // The base class counts first, so the exit code's tally is right even when no file is open.
  CUninstallTallyReport::ItemStayed(item, error);
  wchar_t code[32];
  wsprintfW(code, L" (error %lu)", error);
  WriteLine(L"Stayed: " + item + code);
}

void CUninstallLog::ItemScheduled(const std::wstring& item) {
  CUninstallTallyReport::ItemScheduled(item);
  WriteLine(L"Scheduled for the next restart: " + item);
}

void CUninstallLog::RegistrationKept() {
  CUninstallTallyReport::RegistrationKept();
  WriteLine(L"Stayed: the uninstall registration (kept so that the uninstall can be run again)");
}

std::wstring DefaultLogPath() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns the length without the terminator, and more than MAX_PATH means the
  // buffer was too small. The folder it returns ends in a backslash, so the file name is appended
  // directly.
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return std::wstring(folder) + Timestamp(L"Quorvex VPN Uninstall %04u%02u%02u-%02u%02u%02u.log");
}

std::wstring RunningAccount(bool& elevated) {
  elevated = false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) {
    elevated = elevation.TokenIsElevated != 0;
  }
  const std::wstring account = AccountOfToken(token);
  CloseHandle(token);
  return account;
}

std::wstring ProfileUserForCleaning() { return ChooseInteractiveUser().Description(); }
