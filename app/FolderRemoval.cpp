#include "app/FolderRemoval.h"

#include <windows.h>

#include <map>

#include "app/UninstallReport.h"

namespace {

constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kListBufferBytes = 64 * 1024;

struct Entry {
  std::wstring name;
  DWORD attributes;
};

// Closes the handle it holds.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (Valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

constexpr int kInUseRetries = 10;
constexpr DWORD kInUseRetryMs = 100;

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool AttributesOf(HANDLE handle, DWORD& attributes) {
  FILE_ATTRIBUTE_TAG_INFO info = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info))) return false;
  attributes = info.FileAttributes;
  return true;
}

// What became of one file.
enum class FileFate { Gone, InUse, Kept };

// The item is a link opened as itself: it goes as a link. A platform that opens the link's
// target instead (Wine) shows no link here, and the real-path check refuses the target.
bool IsOpenedLink(HANDLE handle) {
  DWORD attributes = 0;
  return AttributesOf(handle, attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A file that could not be opened for deletion (held without delete sharing): in use when a
// handle for its attributes alone shows it is the file at `expected`; otherwise it is kept.
FileFate FateOfUnopenedFile(HANDLE parent, const std::wstring& name, const std::wstring& expected) {
  Handle probe(OpenEntryOf(parent, name, FILE_READ_ATTRIBUTES, kShareAll));
  if (!probe.Valid()) return IsMissing(GetLastError()) ? FileFate::Gone : FileFate::Kept;
  DWORD attributes = 0;
  if (!AttributesOf(probe.Get(), attributes) || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    return FileFate::Kept;
  }
  return SamePath(RealPathOf(probe.Get()), expected) ? FileFate::InUse : FileFate::Kept;
}

// Deletes the file opened as `file`, which must be the file at `expected`.
FileFate DeleteOpenedFile(HANDLE file, const std::wstring& expected) {
  DWORD attributes = 0;
  if (!AttributesOf(file, attributes)) return FileFate::Kept;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return DeleteOnClose(file) ? FileFate::Gone : FileFate::Kept;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !SamePath(RealPathOf(file), expected)) return FileFate::Kept;
  if (DeleteOnClose(file)) return FileFate::Gone;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return FileFate::InUse;  // a running program's image, say
  // The read-only attribute belongs to the file, not to one of its names: with a second name
  // elsewhere, clearing it would change that file too.
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1) return FileFate::Kept;
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic))) return FileFate::Kept;
  const DWORD original = basic.FileAttributes;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic))) return FileFate::InUse;
  if (DeleteOnClose(file)) return FileFate::Gone;
  basic.FileAttributes = original;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof(basic));
  return FileFate::InUse;
}

FileFate DeleteEntryFile(HANDLE parent, const std::wstring& name, const std::wstring& expected) {
  Handle file(OpenEntryOf(parent, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll));
  if (!file.Valid()) {
    const DWORD error = GetLastError();
    if (IsMissing(error)) return FileFate::Gone;
    return FateOfUnopenedFile(parent, name, expected);
  }
  return DeleteOpenedFile(file.Get(), expected);
}

// A link entry: removed as a link when it opens as one, else kept.
bool RemoveLinkEntry(HANDLE parent, const std::wstring& name) {
  Handle link(OpenEntryOf(parent, name, DELETE | FILE_READ_ATTRIBUTES, kShareAll));
  if (!link.Valid()) return IsMissing(GetLastError());
  return IsOpenedLink(link.Get()) && DeleteOnClose(link.Get());
}

// The folder's entries, read through its own handle. False when the listing broke off.
bool ListEntries(HANDLE folder, std::vector<Entry>& entries) {
  std::vector<LONGLONG> buffer(kListBufferBytes / sizeof(LONGLONG));  // 8-byte aligned records
  FILE_INFO_BY_HANDLE_CLASS request = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, request, buffer.data(), kListBufferBytes)) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    request = FileIdBothDirectoryInfo;
    const BYTE* record = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
      std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries.push_back(Entry{name, info->FileAttributes});
      if (info->NextEntryOffset == 0) break;
      record += info->NextEntryOffset;
    }
  }
}

// Deletes everything inside the open folder whose real path is `path`, then the folder itself
// when `deletable`. Adds what stays to `left`; true when something inside was kept.
bool RemoveOpenedFolder(HANDLE folder, const std::wstring& path, bool deletable, RemovalLeftovers& left);

// The sub-folder `name` of the open folder `parent`; true when something of it was kept.
bool RemoveSubFolder(HANDLE parent, const std::wstring& name, const std::wstring& path, RemovalLeftovers& left) {
  // Held without delete sharing while its contents go; the same handle deletes it once empty.
  HANDLE opened = OpenEntryOf(parent, name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE);
  bool deletable = opened != INVALID_HANDLE_VALUE;
  if (!deletable && GetLastError() == ERROR_SHARING_VIOLATION) {
    // Open elsewhere without delete sharing (someone's working folder): it stays, its contents go.
    opened = OpenEntryOf(parent, name, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  }
  Handle sub(opened);
  if (!sub.Valid()) {
    if (IsMissing(GetLastError())) return false;
    left.kept.push_back(path);
    return true;
  }
  DWORD attributes = 0;
  if (!AttributesOf(sub.Get(), attributes)) {
    left.kept.push_back(path);
    return true;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {  // became a link since it was listed
    if (deletable && DeleteOnClose(sub.Get())) return false;
    left.kept.push_back(path);
    return true;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || !SamePath(RealPathOf(sub.Get()), path)) {
    left.kept.push_back(path);  // not the folder it claims to be: neither entered nor deleted
    return true;
  }
  return RemoveOpenedFolder(sub.Get(), path, deletable, left);
}

bool RemoveOpenedFolder(HANDLE folder, const std::wstring& path, bool deletable, RemovalLeftovers& left) {
  bool keptInside = false;
  std::vector<Entry> entries;
  ListEntries(folder, entries);  // a broken-off listing leaves the folder non-empty: it stays
  for (const Entry& entry : entries) {
    const std::wstring child = path + L"\\" + entry.name;
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveLinkEntry(folder, entry.name)) {
        left.kept.push_back(child);
        keptInside = true;
      }
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      keptInside = RemoveSubFolder(folder, entry.name, child, left) || keptInside;
    } else {
      switch (DeleteEntryFile(folder, entry.name, child)) {
        case FileFate::Gone:
          break;
        case FileFate::InUse:
          left.files.push_back(child);
          break;
        case FileFate::Kept:
          left.kept.push_back(child);
          keptInside = true;
          break;
      }
    }
  }
  if (deletable && DeleteOnClose(folder)) return keptInside;
  // A folder holding something kept can never become empty by the restart: it is kept too.
  (keptInside ? left.kept : left.folders).push_back(path);
  return keptInside;
}

std::wstring ParentOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Moves `goesLater` from the in-use files, and the folders left that hold it, to `later`.
void SetAsideForLater(RemovalLeftovers& pass, const std::wstring& goesLater) {
  if (goesLater.empty()) return;
  bool found = false;
  for (auto it = pass.files.begin(); it != pass.files.end(); ++it) {
    if (SamePath(*it, goesLater)) {
      pass.files.erase(it);
      found = true;
      break;
    }
  }
  if (!found) return;
  pass.later.push_back(goesLater);
  for (auto it = pass.folders.begin(); it != pass.folders.end();) {
    const std::wstring& folder = *it;
    const bool holdsIt = goesLater.size() > folder.size() && goesLater[folder.size()] == L'\\' &&
                         SamePath(goesLater.substr(0, folder.size()), folder);
    if (holdsIt) {
      pass.later.push_back(folder);
      it = pass.folders.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

DWORD LeftoverError(const std::wstring& path) {
  Handle item(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, kOpenFlags,
                          nullptr));
  if (!item.Valid()) return GetLastError();
  DWORD attributes = 0;
  if (!AttributesOf(item.Get(), attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      !SamePath(RealPathOf(item.Get()), path)) {
    return ERROR_CANT_ACCESS_FILE;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_DIR_NOT_EMPTY;
  return ERROR_SHARING_VIOLATION;
}

void RemoveHeldFolder(HeldFolder& folder, RemovalLeftovers& left, const std::wstring& goesLater) {
  if (folder.GetState() == HeldFolder::State::Missing || folder.GetState() == HeldFolder::State::Closed) return;
  if (!folder.StillAtItsPath()) {
    left.kept.push_back(folder.Path());  // not the folder that was checked any more: untouched
  } else {
    // The images of processes ended just before may stay in use for a moment: files only in
    // use get a few more passes before they count as left. The held folder's own deletion is
    // asked for once, in the last pass (its handle keeps what that request left behind).
    RemovalLeftovers pass;
    for (int attempt = 0; attempt < kInUseRetries; ++attempt) {
      pass = RemovalLeftovers();
      RemoveOpenedFolder(folder.Handle(), folder.Path(), false, pass);
      SetAsideForLater(pass, goesLater);
      if (pass.files.empty() || !pass.kept.empty()) break;
      Sleep(kInUseRetryMs);
    }
    pass = RemovalLeftovers();
    RemoveOpenedFolder(folder.Handle(), folder.Path(), folder.Deletable(), pass);
    SetAsideForLater(pass, goesLater);
    left.later.insert(left.later.end(), pass.later.begin(), pass.later.end());
    left.files.insert(left.files.end(), pass.files.begin(), pass.files.end());
    left.folders.insert(left.folders.end(), pass.folders.begin(), pass.folders.end());
    left.kept.insert(left.kept.end(), pass.kept.begin(), pass.kept.end());
  }
  folder.Close();
}

void RemoveTreeWithoutFollowingLinks(const std::wstring& folder, RemovalLeftovers& left) {
  HeldFolder held = HeldFolder::Open(folder);
  RemoveHeldFolder(held, left);
}

bool ScheduleDeletionAtRestart(const RemovalLeftovers& left, const TrustedPrincipals& trusted,
                               IUninstallReport* report) {
  bool all = left.kept.empty();
  if (report) {
    for (const std::wstring& path : left.kept) report->ItemStayed(path, LeftoverError(path));
  }
  std::map<std::wstring, bool> safeFolders;  // by parent folder, checked once each
  for (const std::vector<std::wstring>* list : {&left.files, &left.folders}) {
    for (const std::wstring& path : *list) {
      const std::wstring parent = ParentOf(path);
      auto known = safeFolders.find(parent);
      if (known == safeFolders.end()) {
        known = safeFolders.emplace(parent, OnlyTrustedCanChangeFolderChain(parent, trusted)).first;
      }
      if (!known->second) {
        all = false;
        if (report) report->ItemStayed(path, ERROR_ACCESS_DENIED);  // others may change a folder above it
      } else if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        all = false;
        if (report) report->ItemStayed(path, GetLastError());
      } else if (report) {
        report->ItemScheduled(path);
      }
    }
  }
  return all;
}

bool RemoveHeldFolderNowOrAtRestart(HeldFolder& folder, const TrustedPrincipals& trusted,
                                    const std::wstring& goesLater, IUninstallReport* report,
                                    std::vector<std::wstring>* later) {
  RemovalLeftovers left;
  RemoveHeldFolder(folder, left, goesLater);
  if (later) later->insert(later->end(), left.later.begin(), left.later.end());
  return left.Empty() || ScheduleDeletionAtRestart(left, trusted, report);
}

bool DeleteFileWithoutFollowingLinks(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                          OPEN_EXISTING, kOpenFlags, nullptr));
  if (!file.Valid()) return IsMissing(GetLastError());
  return DeleteOpenedFile(file.Get(), path) == FileFate::Gone;
}

bool DeleteFileInHeldFolder(const HeldFolder& folder, const std::wstring& name) {
  if (!folder.Held()) return false;
  return DeleteEntryFile(folder.Handle(), name, folder.Path() + L"\\" + name) == FileFate::Gone;
}

bool DeleteHeldFolderIfEmpty(HeldFolder& folder) {
  const bool gone = folder.Held() && folder.Deletable() && folder.StillAtItsPath() && DeleteOnClose(folder.Handle());
  folder.Close();
  return gone;
}
