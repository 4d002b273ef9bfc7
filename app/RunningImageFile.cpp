#include "app/RunningImageFile.h"

#include <psapi.h>

#include <cstring>

#include "app/ModuleFunction.h"
#include "app/RelaunchFromTemp.h"

namespace {

// ntdll's check that two views are of one file (the loader's, for a library already mapped): 0
// (STATUS_SUCCESS) when they are. Not declared by the SDK headers; taken from ntdll, which every
// process has loaded from its start, so that the import table names no library outside the
// known ones.
using AreMappedFilesTheSameFn = LONG(NTAPI*)(PVOID imageView, PVOID fileView);

constexpr DWORD kModuleUnits = 512;
constexpr DWORD kDeviceNameUnits = 32768;
constexpr DWORD kChunkBytes = 64 * 1024;

// True when `file` is the file the running image was mapped from: a view of its first bytes and
// the image are views of one file.
bool IsRunningImage(HANDLE file) {
  const auto areSame = NtdllFunction<AreMappedFilesTheSameFn>("NtAreMappedFilesTheSame");
  if (areSame == nullptr) return false;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return false;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 1);
  const bool same = view != nullptr && areSame(GetModuleHandleW(nullptr), view) == 0;
  if (view != nullptr) UnmapViewOfFile(view);
  CloseHandle(mapping);
  return same;
}

bool ReadExactly(HANDLE file, BYTE* buffer, DWORD bytes) {
  while (bytes > 0) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, bytes, &got, nullptr) || got == 0) return false;
    buffer += got;
    bytes -= got;
  }
  return true;
}

DWORD ErrorOr(DWORD fallback) {
  const DWORD error = GetLastError();
  return error != ERROR_SUCCESS ? error : fallback;
}

}  // namespace

std::wstring MappedImagePath() {
  std::vector<wchar_t> device(kDeviceNameUnits, L'\0');
  const DWORD length =
      GetMappedFileNameW(GetCurrentProcess(), GetModuleHandleW(nullptr), device.data(), kDeviceNameUnits);
  if (length == 0 || length >= kDeviceNameUnits) return std::wstring();
  const std::wstring name(device.data(), length);
  // "\Device\HarddiskVolume2\dir\file.exe": find the drive whose device begins the name.
  wchar_t drive[] = L"A:";
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    drive[0] = letter;
    wchar_t target[MAX_PATH] = {};
    if (QueryDosDeviceW(drive, target, MAX_PATH) == 0) continue;
    const size_t targetLength = wcslen(target);
    if (targetLength > 0 && name.size() > targetLength && name[targetLength] == L'\\' &&
        CompareStringOrdinal(name.c_str(), static_cast<int>(targetLength), target, static_cast<int>(targetLength),
                             TRUE) == CSTR_EQUAL) {
      return std::wstring(drive) + name.substr(targetLength);
    }
  }
  return std::wstring();
}

RunningImageFile::~RunningImageFile() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

bool RunningImageFile::TryPath(const std::wstring& path, DWORD& error) {
  if (path.empty()) return false;
  // Read sharing only: nobody writes, renames or deletes it while it is held.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrorOr(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!IsRunningImage(file)) {
    // Some other file took the name.
    error = ERROR_FILE_INVALID;
    CloseHandle(file);
    return false;
  }
  file_ = file;
  return true;
}

bool RunningImageFile::Open(DWORD& error) {
  error = ERROR_FILE_NOT_FOUND;
  if (file_ != INVALID_HANDLE_VALUE) return true;
  if (TryPath(MappedImagePath(), error)) return true;
  std::wstring started;
  return ReadModulePath(started, kModuleUnits) && TryPath(started, error);
}

bool RunningImageFile::ReadAll(std::vector<BYTE>& bytes, DWORD& error) const {
  bytes.clear();
  LARGE_INTEGER size = {};
  LARGE_INTEGER start = {};
  if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || size.QuadPart <= 0 ||
      size.QuadPart > 0x7FFFFFFF || !SetFilePointerEx(file_, start, nullptr, FILE_BEGIN)) {
    error = ErrorOr(ERROR_FILE_INVALID);
    return false;
  }
  bytes.resize(static_cast<size_t>(size.QuadPart));
  if (!ReadExactly(file_, bytes.data(), static_cast<DWORD>(bytes.size()))) {
    error = ErrorOr(ERROR_READ_FAULT);
    bytes.clear();
    return false;
  }
  return true;
}

bool WriteCheckedCopy(const std::vector<BYTE>& bytes, const std::wstring& target, DWORD& error) {
  HANDLE file = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = ErrorOr(ERROR_CANNOT_MAKE);
    return false;
  }
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    const DWORD chunk = bytes.size() - done < kChunkBytes ? static_cast<DWORD>(bytes.size() - done) : kChunkBytes;
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += chunk;
  }
  if (!ok) error = ErrorOr(ERROR_WRITE_FAULT);
  // What the file now holds, read back through the same handle.
  LARGE_INTEGER start = {};
  LARGE_INTEGER size = {};
  if (ok && (!GetFileSizeEx(file, &size) || size.QuadPart != static_cast<LONGLONG>(bytes.size()) ||
             !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))) {
    ok = false;
    error = ERROR_WRITE_FAULT;
  }
  std::vector<BYTE> back(kChunkBytes);
  for (size_t done = 0; ok && done < bytes.size();) {
    const DWORD chunk = bytes.size() - done < kChunkBytes ? static_cast<DWORD>(bytes.size() - done) : kChunkBytes;
    ok = ReadExactly(file, back.data(), chunk) && std::memcmp(back.data(), bytes.data() + done, chunk) == 0;
    if (!ok) error = ERROR_WRITE_FAULT;
    done += chunk;
  }
  CloseHandle(file);
  return ok;
}
