#include "app/FolderRemoval.h"

#include <windows.h>

namespace {

constexpr DWORD kOpenFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kListBufferBytes = 64 * 1024;

struct Entry {
  std::wstring name;
  DWORD attributes;
};

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool Gone(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && IsMissing(GetLastError());
}

bool AttributesOf(HANDLE handle, DWORD& attributes) {
  FILE_ATTRIBUTE_TAG_INFO info = {};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info))) return false;
  attributes = info.FileAttributes;
  return true;
}

// Marks the opened item for deletion when its last handle closes; fails for a folder that is
// not empty.
bool DeleteOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

// Removes a link itself, and only when what was opened is the link: a platform that opens the
// link's target instead (Wine) must not delete an empty target.
bool RemoveLink(const std::wstring& path) {
  HANDLE link = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                            OPEN_EXISTING, kOpenFlags, nullptr);
  if (link == INVALID_HANDLE_VALUE) return IsMissing(GetLastError());
  DWORD attributes = 0;
  const bool removed =
      AttributesOf(link, attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && DeleteOnClose(link);
  CloseHandle(link);
  return removed;
}

bool DeleteFileEntry(const std::wstring& path, DWORD attributes) {
  if (DeleteFileW(path.c_str()) || IsMissing(GetLastError())) return true;
  if (!(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
  if (!SetFileAttributesW(path.c_str(), writable ? writable : FILE_ATTRIBUTE_NORMAL)) return false;
  return DeleteFileW(path.c_str()) != FALSE;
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

void RemoveFolder(const std::wstring& path, RemovalLeftovers& left) {
  // Held without delete sharing while its contents go, so that it cannot be swapped for a link
  // meanwhile; the same handle deletes it once it is empty.
  HANDLE folder = CreateFileW(path.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
  bool deletable = true;
  if (folder == INVALID_HANDLE_VALUE) {
    if (IsMissing(GetLastError())) return;
    // Open elsewhere without delete sharing (someone's working folder): empty it all the same.
    deletable = false;
    folder = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                         nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
      if (!IsMissing(GetLastError())) left.folders.push_back(path);
      return;
    }
  }
  DWORD attributes = 0;
  if (!AttributesOf(folder, attributes)) attributes = FILE_ATTRIBUTE_DIRECTORY;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {  // a file where the folder should be
    CloseHandle(folder);
    if (!DeleteFileEntry(path, attributes)) left.files.push_back(path);
    return;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {  // the folder itself is a link
    const bool removed = deletable && DeleteOnClose(folder);
    CloseHandle(folder);
    if (!removed) left.folders.push_back(path);
    return;
  }

  std::vector<Entry> entries;
  ListEntries(folder, entries);  // a broken-off listing leaves the folder non-empty: it stays
  for (const Entry& entry : entries) {
    const std::wstring child = path + L"\\" + entry.name;
    if (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!RemoveLink(child)) {
        (entry.attributes & FILE_ATTRIBUTE_DIRECTORY ? left.folders : left.files).push_back(child);
      }
    } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolder(child, left);
    } else if (!DeleteFileEntry(child, entry.attributes)) {
      left.files.push_back(child);
    }
  }
  bool removed = deletable && DeleteOnClose(folder);
  CloseHandle(folder);
  if (removed && !Gone(path)) removed = false;
  if (!removed) left.folders.push_back(path);
}

}  // namespace

void RemoveTreeWithoutFollowingLinks(const std::wstring& folder, RemovalLeftovers& left) {
  RemoveFolder(folder, left);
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
