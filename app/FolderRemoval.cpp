#include "app/FolderRemoval.h"

#include <windows.h>

namespace {

constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kListBufferBytes = 64 * 1024;
constexpr DWORD kPathUnits = 32768;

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

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool AttributesOf(HANDLE handle, DWORD& attributes) {
  FILE_ATTRIBUTE_TAG_INFO info = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info))) return false;
  attributes = info.FileAttributes;
  return true;
}

// Where the opened item really is, without the "\\?\" prefix; empty when unknown.
std::wstring FinalPath(HANDLE handle) {
  std::wstring path(kPathUnits, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], kPathUnits, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kPathUnits) return std::wstring();
  path.resize(length);
  if (path.compare(0, 4, L"\\\\?\\") == 0 && path.compare(0, 8, L"\\\\?\\UNC\\") != 0) path.erase(0, 4);
  return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                            static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Marks the opened item for deletion when its last handle closes; fails for a folder that is not
// empty.
bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// Removes a link itself, and only when what was opened is the link: a platform that opens the
// link's target instead (Wine) must not delete an empty target.
bool RemoveLink(const std::wstring& path) {
  Handle link(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                          kOpenFlags, nullptr));
  if (!link.Valid()) return IsMissing(GetLastError());
  DWORD attributes = 0;
  return AttributesOf(link.Get(), attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         DeleteOnClose(link.Get());
}

// Deletes a file through a handle that provably is the file at `expected`: Wine shows a symbolic
// link to a file as a plain file, and deleting it by name there deletes the target.
bool DeleteFileEntry(const std::wstring& path, const std::wstring& expected) {
  Handle file(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, nullptr,
                          OPEN_EXISTING, kOpenFlags, nullptr));
  if (!file.Valid()) return IsMissing(GetLastError());
  DWORD attributes = 0;
  if (!AttributesOf(file.Get(), attributes)) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return DeleteOnClose(file.Get());  // a link, removed as one
  if (!SamePath(FinalPath(file.Get()), expected)) return false;                        // reached through a link
  if (DeleteOnClose(file.Get())) return true;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof(basic))) return false;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof(basic)) && DeleteOnClose(file.Get());
}

// The folder's entries, read through its own handle (a second open by path would be refused
// while the handle denies delete sharing). False when the listing broke off.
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

// `expected` is where the folder must really be (its parent's real path and its name); empty for
// the top folder, which is taken where its path leads unless it is a link itself.
void RemoveFolder(const std::wstring& path, const std::wstring& expected, RemovalLeftovers& left) {
  const DWORD pathAttributes = GetFileAttributesW(path.c_str());
  if (pathAttributes == INVALID_FILE_ATTRIBUTES) {
    if (!IsMissing(GetLastError())) left.folders.push_back(path);
    return;
  }
  if (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (!RemoveLink(path)) left.folders.push_back(path);
    return;
  }
  // Held without delete sharing while its contents go, so that it cannot be swapped for a link
  // meanwhile; the same handle deletes it once it is empty.
  HANDLE opened = CreateFileW(path.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  bool deletable = true;
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    // Open elsewhere without delete sharing (someone's working folder): it stays, its contents go.
    deletable = false;
    opened = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                         nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  }
  Handle folder(opened);
  if (!folder.Valid()) {
    if (!IsMissing(GetLastError())) left.folders.push_back(path);
    return;
  }
  DWORD attributes = 0;
  const std::wstring real = FinalPath(folder.Get());
  if (!AttributesOf(folder.Get(), attributes) || real.empty()) {
    left.folders.push_back(path);
    return;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {  // became a link since it was looked at
    if (!(deletable && DeleteOnClose(folder.Get()))) left.folders.push_back(path);
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (!expected.empty() && !SamePath(real, expected))) {
    left.folders.push_back(path);  // not the folder it claims to be: neither entered nor deleted
    return;
  }

  std::vector<Entry> entries;
  ListEntries(folder.Get(), entries);  // a broken-off listing leaves the folder non-empty: it stays
  for (const Entry& entry : entries) {
    const std::wstring child = path + L"\\" + entry.name;
    const std::wstring childReal = real + L"\\" + entry.name;
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveLink(child)) {
        (entry.attributes & FILE_ATTRIBUTE_DIRECTORY ? left.folders : left.files).push_back(child);
      }
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolder(child, childReal, left);
    } else if (!DeleteFileEntry(child, childReal)) {
      left.files.push_back(child);
    }
  }
  if (!(deletable && DeleteOnClose(folder.Get()))) left.folders.push_back(path);
}

}  // namespace

void RemoveTreeWithoutFollowingLinks(const std::wstring& folder, RemovalLeftovers& left) {
  RemoveFolder(folder, std::wstring(), left);
}

bool ScheduleDeletionAtRestart(const RemovalLeftovers& left) {
  bool all = true;
  for (const std::vector<std::wstring>* list : {&left.files, &left.folders}) {
    for (const std::wstring& path : *list) {
      if (!MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) all = false;
    }
  }
  return all;
}

bool RemoveFolderNowOrAtRestart(const std::wstring& folder) {
  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(folder, left);
  return left.Empty() || ScheduleDeletionAtRestart(left);
}
