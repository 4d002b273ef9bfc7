#include "tests/app/EngineFixtures.h"

#include <shellapi.h>
#include <shlobj.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cstdlib>
#include <vector>

#include "app/ClientFolders.h"

namespace enginetest {

std::wstring FixtureExe(const wchar_t* fileName) {
  // If the variable is unset, the result is empty, so a later copy or start from it fails and
  // ClientProcess reports Started() false.
  const char* dir = std::getenv("QV_FIXTURE_DIR");
  if (!dir) return std::wstring();
  std::wstring path = L"\\\\?\\unix";
  for (const char* c = dir; *c; ++c) path += (*c == '/') ? L'\\' : static_cast<wchar_t>(*c);
  return path + L"\\" + fileName;
}

InteractiveUser RunningAccount() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
    // When the test's own token cannot be opened, this returns a user carrying a reason instead of
    // failing.
    return InteractiveUser::Nobody(L"the test's own token cannot be opened");
  }
  InteractiveUser user = InteractiveUser::OfToken(token, L"the test's account");
  CloseHandle(token);
  return user;
}

InteractiveUser StandInUser() {
  HKEY key = nullptr;
  // The key is opened only to create it when missing, then closed at once.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kStandInHive, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(key);
  }
  MakeFolder(kStandInProfile);
  return InteractiveUser::StandIn(HKEY_CURRENT_USER, kStandInHive, kStandInProfile);
}

void RemoveStandInUser() {
  DeleteKey(HKEY_CURRENT_USER, L"Software\\QvTests");
  RemoveTree(kStandInProfile);
}

std::wstring FolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // A failure gives an empty string, which callers treat as a missing folder.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
  return path;
}

bool MakeFolder(const std::wstring& path) {
  // GetLastError is read only when CreateDirectoryW failed. If a parent is missing,
  // SHCreateDirectoryExW builds the whole chain.
  if (CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  const int r = SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
  return r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS;
}

bool WriteFile(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // The :: prefix calls the Win32 function rather than this helper of the same name.
  const BOOL ok = ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as a failure.
  return ok && written == content.size();
}

void RemoveTree(const std::wstring& path) {
  // pFrom takes a list of NUL-terminated names ending in an extra NUL, hence the two zeros after
  // the path.
  std::vector<wchar_t> from(path.begin(), path.end());
  from.push_back(0);
  from.push_back(0);
  SHFILEOPSTRUCTW op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  // These flags suppress every dialog. The result is ignored, so a missing path is not an error.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  SHFileOperationW(&op);
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetString(HKEY root, const wchar_t* subkey, const wchar_t* name, const std::wstring& value,
               REGSAM view) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  // The size includes the terminating NUL, as REG_SZ expects: "abc" gives (3+1)*2 = 8 bytes.
  const LONG r = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool SetDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG r = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const wchar_t* subkey, REGSAM view) {
  HKEY key = nullptr;
  // view selects the 32- or 64-bit registry view; 0 means the process's own.
  if (RegOpenKeyExW(root, subkey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool ValueExists(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  // With null buffers, the call only checks that the value is present, whatever its type.
  return RegGetValueW(root, subkey, name, RRF_RT_ANY, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool ReadDword(HKEY root, const wchar_t* subkey, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof(value);
  return RegGetValueW(root, subkey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

bool ReadString(HKEY root, const wchar_t* subkey, const wchar_t* name, std::wstring& value,
                REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
  wchar_t buffer[1024] = {};
  // One wchar_t is held back, so the buffer stays terminated even for a value stored without its
  // NUL. Longer values fail and return false.
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  DWORD type = 0;
  const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  // Only REG_SZ is accepted, so an expandable string also reads as failure.
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  value = buffer;
  return true;
}

void DeleteKey(HKEY root, const wchar_t* subkey, REGSAM view) {
  // Without a view, the key's contents and the key are removed by name. Results are ignored, so a
  // missing key is harmless.
  if (view == 0) {
    RegDeleteTreeW(root, subkey);
    RegDeleteKeyW(root, subkey);
    return;
  }
  HKEY key = nullptr;
  // RegDeleteTreeW has no view argument, so the key is opened in the wanted view and emptied
  // through its handle. RegDeleteKeyExW then removes it in that same view.
  if (RegOpenKeyExW(root, subkey, 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
    RegDeleteTreeW(key, nullptr);
    RegCloseKey(key);
  }
  RegDeleteKeyExW(root, subkey, view, 0);
}

bool CopyRunningExe(const std::wstring& path) {
  const std::wstring self = RunningExecutablePath();
  // FALSE lets the copy overwrite an existing file.
  return !self.empty() && CopyFileW(self.c_str(), path.c_str(), FALSE);
}

// Wine starts its menu builder for every link saved; it opens the link's target for an icon a
// moment later, which would hold a client file in use while a test deletes it. Switched off for
// the program started while the link is saved.
class NoMenuBuilder {
 public:
  NoMenuBuilder() {
    wchar_t value[1024] = {};
    const DWORD length = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", value, 1024);
    // The length is 0 when the variable is unset, and 1024 or more when it does not fit. Only a
    // value that fits counts as present.
    had_ = length > 0 && length < 1024;
    if (had_) previous_ = value;
    const std::wstring off = L"winemenubuilder.exe=d";
    // Appends the override to any existing overrides, separated by ';'.
    SetEnvironmentVariableW(L"WINEDLLOVERRIDES", (had_ ? previous_ + L";" + off : off).c_str());
  }
  // A null value removes the variable again.
  ~NoMenuBuilder() { SetEnvironmentVariableW(L"WINEDLLOVERRIDES", had_ ? previous_.c_str() : nullptr); }
  NoMenuBuilder(const NoMenuBuilder&) = delete;
  NoMenuBuilder& operator=(const NoMenuBuilder&) = delete;

 private:
  bool had_ = false;
  std::wstring previous_;
};

bool MakeShellLink(const std::wstring& link, const std::wstring& target) {
  // Lives until the function returns, so the override covers the Save below.
  NoMenuBuilder noMenuBuilder;
  // S_FALSE (COM already initialized) also succeeds and must be balanced by CoUninitialize. A
  // failed call must not be balanced.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  bool saved = false;
  IShellLinkW* shellLink = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shellLink)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shellLink->SetPath(target.c_str())) &&
        SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // TRUE makes the saved file the object's current file.
      saved = SUCCEEDED(file->Save(link.c_str(), TRUE));
      file->Release();
    }
    shellLink->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return saved;
}

namespace {

// The Linux path of a Windows path, through Wine's own export; empty outside Wine.
std::string UnixPath(const std::wstring& path) {
  using UnixNameFn = char*(CDECL*)(const wchar_t*);
  // Looked up at run time; the pointer is null outside Wine.
  const auto unixName = reinterpret_cast<UnixNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  if (!name) return std::string();
  std::string result = name;
  // The name comes from the process heap and is freed there.
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
  // reopen). For example, it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command on the Linux side and waits until it has run (Wine gives no handle for a
// Linux process: the command leaves a marker file behind).
bool RunLinuxCommand(const std::string& command) {
  // The counter and the process id give each call its own marker name.
  static int counter = 0;
  const std::wstring marker = L"C:\\qv-linux-done-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
  const std::string markerPath = UnixPath(marker);
  if (markerPath.empty()) return false;
  // ';' runs touch even if the command failed, so the marker only says the command has finished.
  // Callers check the result with Exists afterwards.
  const std::string script = command + "; touch " + ShellQuoted(markerPath);
  std::wstring line = L"sh -c \"";
  for (char c : script) {
    // Double quotes are escaped so that the command line keeps the script as one argument to sh
    // -c.
    if (c == '"') line += L'\\';  // the script holds no backslashes
    line += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  line += L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  // Wine starts a Linux program named by its "\\?\unix" path.
  if (!CreateProcessW(L"\\\\?\\unix\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  // Polls every 20 ms for up to 10000 ms. A successful DeleteFileW both detects the marker and
  // removes it.
  for (DWORD waited = 0; waited < 10000; waited += 20) {
    if (DeleteFileW(marker.c_str())) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

bool MakeUnixSymlink(const std::wstring& link, const std::string& relativeTarget) {
  const std::string linkPath = UnixPath(link);
  // Absolute targets are refused.
  if (linkPath.empty() || relativeTarget.empty() || relativeTarget[0] == '/') return false;
  // Succeeds only if Wine then sees the link at its Windows path.
  return RunLinuxCommand("ln -s -- " + ShellQuoted(relativeTarget) + " " + ShellQuoted(linkPath)) && Exists(link);
}

bool RemoveUnixSymlink(const std::wstring& link) {
  const std::string linkPath = UnixPath(link);
  // Only a symbolic link is removed, never what it points to.
  return !linkPath.empty() &&
         RunLinuxCommand("if [ -L " + ShellQuoted(linkPath) + " ]; then rm -f -- " + ShellQuoted(linkPath) + "; fi");
}

bool ReplaceWithUnixSymlink(const std::wstring& folder, const std::wstring& movedTo, const std::string& relativeTarget) {
  const std::string from = UnixPath(folder);
  const std::string to = UnixPath(movedTo);
  if (from.empty() || to.empty() || relativeTarget.empty() || relativeTarget[0] == '/') return false;
  // The shell's && makes the link only if the move succeeded. Both the link and the moved folder
  // must then be visible.
  return RunLinuxCommand("mv -- " + ShellQuoted(from) + " " + ShellQuoted(to) + " && ln -s -- " +
                         ShellQuoted(relativeTarget) + " " + ShellQuoted(from)) &&
         Exists(folder) && Exists(movedTo);
}

bool MakeUnixHardLink(const std::wstring& link, const std::wstring& existing) {
  const std::string linkPath = UnixPath(link);
  const std::string existingPath = UnixPath(existing);
  if (linkPath.empty() || existingPath.empty()) return false;
  // ln takes the existing file first and the new name second.
  return RunLinuxCommand("ln -- " + ShellQuoted(existingPath) + " " + ShellQuoted(linkPath)) && Exists(link);
}

bool SetWritableByEveryone(const std::wstring& folder, bool writable) {
  const std::string path = UnixPath(folder);
  // For example, writable gives "chmod o+w -- '<path>'".
  return !path.empty() && RunLinuxCommand(std::string("chmod o") + (writable ? "+" : "-") + "w -- " + ShellQuoted(path));
}

bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A missing file counts as not read-only.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

namespace {
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
}  // namespace

std::vector<std::wstring> PendingDeletions() {
  std::vector<std::wstring> paths;
  DWORD bytes = 0;
  // The first call, with no buffer, only asks for the size in bytes.
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                   nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
    return paths;
  }
  // Two extra zeros keep the last strings terminated even if the stored data lacks them.
  std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 2, 0);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kSessionManager, L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                   nullptr, data.data(), &bytes) != ERROR_SUCCESS) {
    return paths;
  }
  // Pairs of strings: the source, then the destination (empty: delete). An empty source is kept
  // as a pair all the same, so walk by count rather than stop at the first empty string.
  std::vector<std::wstring> strings;
  // bytes now holds the size the second call actually returned.
  const size_t units = bytes / sizeof(wchar_t);
  for (size_t pos = 0; pos < units;) {
    std::wstring text(&data[pos]);
    pos += text.size() + 1;
    strings.push_back(text);
  }
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    // Keeps only deletions: a non-empty source paired with an empty destination. Renames are
    // skipped.
    if (strings[i].empty() || !strings[i + 1].empty()) continue;
    std::wstring path = strings[i];
    if (path.compare(0, 4, L"\\??\\") == 0) path.erase(0, 4);
    paths.push_back(path);
  }
  return paths;
}

void ClearPendingDeletions() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"PendingFileRenameOperations");
    RegCloseKey(key);
  }
}

ClientProcess::ClientProcess(const std::wstring& exePath, int seconds, const std::wstring& heldFile) {
  // Runs the idle fixture under the client's file name. If the copy fails, nothing is started.
  if (!CopyFileW(FixtureExe(L"idle_process.exe").c_str(), exePath.c_str(), FALSE)) return;
  // The command line is the quoted executable, the seconds, then the quoted held file if one was
  // given.
  std::wstring command = L"\"" + exePath + L"\" " + std::to_wstring(seconds);
  if (!heldFile.empty()) command += L" \"" + heldFile + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    return;
  }
  // Only the process handle is kept; the thread handle is closed at once.
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  id_ = pi.dwProcessId;
}

ClientProcess::~ClientProcess() {
  if (!process_) return;
  if (Running()) {
    // Waits up to 5000 ms for the terminated process to end before its handle is closed.
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

bool ClientProcess::Running() const {
  // A zero wait that times out means the handle is not yet signaled, so the process still runs.
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool ClientProcess::WaitUntilHolding(const std::wstring& heldFile, DWORD timeoutMs) const {
  for (DWORD waited = 0;; waited += 20) {
    // Full sharing is requested, so the open is refused with a sharing violation only while
    // another handle holds the file without sharing. A missing file fails with another error, and
    // polling goes on.
    HANDLE file = CreateFileW(heldFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) return true;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    // Checked after each attempt, so one last try is made at the timeout. Polling also stops early
    // if the process has ended.
    if (waited >= timeoutMs || !Running()) return false;
    Sleep(20);
  }
}

bool ClientProcess::WaitForEnd(DWORD timeoutMs) const {
  // A process that never started reports false.
  return process_ && WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace enginetest
