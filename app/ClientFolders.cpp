/*
 * Works out, once and before anything changes, where this client's installation and per-user data
 * folders are, and opens them so later removal acts on the same folders. LocateClientFolders reads
 * the registered uninstall command, keeps it only when the file it names has the same bytes as the
 * running executable, and only then holds the data folder and the folder of that file. Each
 * candidate passes the deletion guard twice: first by its normalised path, then by the real path
 * of the opened handle. The protected list combines the system's folders with those of the user
 * being cleaned.
 */
#include "app/ClientFolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

#include "app/DeletionGuard.h"
#include "app/InteractiveUser.h"
#include "app/RegistrySteps.h"

namespace {

// Buffer size in UTF-16 units, large enough for the longest extended-length path.
constexpr DWORD kLongPathUnits = 32768;
// Both files are compared in blocks of this size, so memory use does not grow with file size.
constexpr DWORD kCompareChunkBytes = 64 * 1024;

// Opens a file for sequential reading and closes it when destroyed; a failed open leaves
// INVALID_HANDLE_VALUE, which Size reports as failure.
class FileReader {
 public:
  explicit FileReader(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~FileReader() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool Size(LONGLONG& size) const {
    LARGE_INTEGER value;
    if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &value)) return false;
    size = value.QuadPart;
    return true;
  }
  // Fills `buffer` with exactly `bytes` bytes.
  bool Read(BYTE* buffer, DWORD bytes) const {
    // ReadFile may return fewer bytes than asked, so it loops; a read of zero bytes (end of file)
    // counts as failure rather than looping forever.
    while (bytes > 0) {
      DWORD got = 0;
      if (!ReadFile(file_, buffer, bytes, &got, nullptr) || got == 0) return false;
      buffer += got;
      bytes -= got;
    }
    return true;
  }

 private:
  HANDLE file_;  // owned
};

// Returns the folder's 8.3 form, or empty when the system gives none or it matches the long form
// ignoring case. For example, "C:\Program Files\App" may give "C:\PROGRA~1\App" when 8.3 names
// exist.
std::wstring ShortFormOf(const std::wstring& folder) {
  std::vector<wchar_t> buffer(kLongPathUnits, 0);
  if (GetShortPathNameW(folder.c_str(), buffer.data(), kLongPathUnits) == 0) return std::wstring();
  const std::wstring shortForm = NormalizeLocalPath(buffer.data());
  const bool same = CompareStringOrdinal(shortForm.c_str(), -1, folder.c_str(), -1, TRUE) == CSTR_EQUAL;
  return same ? std::wstring() : shortForm;
}

// The folder at `path` held open, when it is there at its own real path and the deletion guard
// lets that real path go; Refused otherwise.
HeldFolder HeldFolderOfClient(const std::wstring& path, const std::vector<ProtectedFolder>& protectedFolders) {
  HeldFolder folder = HeldFolder::Open(path);
  // The guard is applied again to the handle's real path, so a link or junction cannot lead the
  // held folder outside what the name-based check allowed.
  if (folder.Held() && !IsDeletableFolder(NormalizeLocalPath(RealPathOf(folder.Handle())), protectedFolders)) {
    folder.Refuse();
  }
  return folder;
}

// The system's folders and those of the user whose profile is cleaned (who may not be the account
// running this).
std::vector<ProtectedFolder> ProtectedFoldersFor(const InteractiveUser& user) {
  // System folders are resolved for the running account; the loop below adds the same kinds of
  // folder for the user being cleaned. Any duplicates only repeat a check.
  std::vector<ProtectedFolder> list = SystemProtectedFolders();
  const KNOWNFOLDERID* const userFolders[] = {
      &FOLDERID_Profile,   &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData, &FOLDERID_StartMenu,
      &FOLDERID_Programs,  &FOLDERID_Desktop,        &FOLDERID_Documents,
  };
  for (const KNOWNFOLDERID* id : userFolders) {
    const std::wstring path = user.KnownFolder(*id);
    if (!path.empty()) list.push_back(ProtectedFolder{path, ProtectedScope::Itself});
  }
  // AppData itself, the parent of Roaming.
  const std::wstring roaming = user.KnownFolder(FOLDERID_RoamingAppData);
  const size_t cut = roaming.find_last_of(L"\\/");
  if (cut != std::wstring::npos) list.push_back(ProtectedFolder{roaming.substr(0, cut), ProtectedScope::Itself});
  return list;
}

}  // namespace

std::wstring RunningExecutablePath() {
  // Not GetModuleFileNameW: under Wine it drops the "\\?\" of a program outside the drives,
  // leaving a name that does not open.
  std::vector<wchar_t> buffer(kLongPathUnits, 0);
  DWORD size = kLongPathUnits;
  // On success `size` is the number of characters written, without the terminating null.
  if (!QueryFullProcessImageNameW(GetCurrentProcess(), 0, buffer.data(), &size)) return std::wstring();
  return std::wstring(buffer.data(), size);
}

bool SameFileContents(const std::wstring& first, const std::wstring& second) {
  FileReader a(first), b(second);
  LONGLONG sizeA = 0, sizeB = 0;
  // Size is compared first, so files of different length are never read. A file that cannot be
  // opened fails here, because Size rejects the invalid handle.
  if (!a.Size(sizeA) || !b.Size(sizeB) || sizeA != sizeB) return false;
  std::vector<BYTE> chunkA(kCompareChunkBytes), chunkB(kCompareChunkBytes);
  for (LONGLONG left = sizeA; left > 0;) {
    // The last block is the remainder. For 150 KiB the blocks are 64, 64 and 22 KiB.
    const DWORD bytes = left < kCompareChunkBytes ? static_cast<DWORD>(left) : kCompareChunkBytes;
    if (!a.Read(chunkA.data(), bytes) || !b.Read(chunkB.data(), bytes)) return false;
    if (std::memcmp(chunkA.data(), chunkB.data(), bytes) != 0) return false;
    left -= bytes;
  }
  return true;
}

std::wstring NormalizedLongPath(const std::wstring& path) {
  std::wstring normalized = NormalizeLocalPath(path);
  if (normalized.empty()) return normalized;
  std::vector<wchar_t> buffer(kLongPathUnits, 0);
  // GetLongPathNameW fails when the path does not exist, and the normalised short or mixed form is
  // then kept unchanged.
  if (GetLongPathNameW(normalized.c_str(), buffer.data(), kLongPathUnits) > 0) {
    const std::wstring longForm = NormalizeLocalPath(buffer.data());
    if (!longForm.empty()) normalized = longForm;
  }
  return normalized;
}

bool IsInsideInstallFolder(const ClientFolders& client, const std::wstring& path) {
  // Both forms are checked because a path may reach the folder through either. IsInsideFolder is
  // strict, so the folder itself does not count as inside.
  return (!client.install.empty() && IsInsideFolder(path, client.install)) ||
         (!client.installShort.empty() && IsInsideFolder(path, client.installShort));
}

ClientFolders LocateClientFolders(const InteractiveUser& user) {
  ClientFolders client;
  const std::wstring appData = user.KnownFolder(FOLDERID_RoamingAppData);
  if (!appData.empty()) client.data = NormalizedLongPath(appData + kPerUserDataFolder);

  std::wstring value;
  RegValueOrigin origin;
  const bool read = ReadRegValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", REG_SZ, value, &origin);
  // Copied before `read` is checked, so the caller has them even when the value could not be read.
  client.uninstallStringPresent = origin.present;
  client.uninstallKeyView = origin.view;
  if (!read) return client;
  // A command line: the uninstaller's path, perhaps quoted, then perhaps arguments.
  const std::wstring named = NormalizedLongPath(CommandProgramPath(value));
  if (named.empty()) return client;
  const DWORD attributes = GetFileAttributesW(named.c_str());
  // A missing path or a directory ends the search here, with installNamed still false.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return client;
  const std::wstring self = RunningExecutablePath();
  // The content check is what proves the registration is this client's: a different uninstaller at
  // the named path leaves nothing held.
  if (self.empty() || !SameFileContents(named, self)) return client;
  client.installNamed = true;
  const std::vector<ProtectedFolder> protectedFolders = ProtectedFoldersFor(user);
  // The data folder is held only after the registration is proven, even though its path was set
  // earlier.
  if (!client.data.empty()) client.dataFolder = HeldFolderOfClient(client.data, protectedFolders);

  // The named file lies below a drive root, so it has a parent.
  const std::wstring folder = NormalizeLocalPath(PathDirectory(named));
  // Refused folders, such as Program Files itself when the uninstaller sits directly in it, leave
  // `install` empty.
  if (!IsDeletableFolder(folder, protectedFolders)) return client;
  client.installFolder = HeldFolderOfClient(folder, protectedFolders);
  if (!client.installFolder.Held()) return client;
  // `install` is set only once the folder is held, so a non-empty `install` always comes with a
  // held installFolder.
  client.install = folder;
  client.installShort = ShortFormOf(folder);
  return client;
}
