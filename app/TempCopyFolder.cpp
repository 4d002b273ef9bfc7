#include "app/TempCopyFolder.h"

#include <objbase.h>
#include <sddl.h>

#include <vector>

namespace {

// Owner Administrators; protected access list; allow file-all-access, inherited by files and
// folders inside, to Administrators (BA) and SYSTEM (SY).
constexpr const wchar_t* kCopyFolderSddl = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

// A GUID that is already taken names someone else's folder: try another.
constexpr int kCreateAttempts = 8;

// The long form of a path, or the path itself when the system cannot resolve it (for example
// because it does not exist).
std::wstring LongForm(const std::wstring& path) {
  const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), needed + 1);
  if (length == 0 || length > needed) return path;
  return std::wstring(buffer.data(), length);
}

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::wstring WithoutTrailingBackslash(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

std::wstring NewFolderName() {
  GUID guid = {};
  if (FAILED(CoCreateGuid(&guid))) return std::wstring();
  wchar_t text[40] = {};
  if (StringFromGUID2(guid, text, 40) != 39) return std::wstring();
  // "{...}" without the braces.
  return std::wstring(kCopyFolderPrefix) + std::wstring(text + 1, 36);
}

}  // namespace

std::wstring WindowsTempFolder() {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return WithoutTrailingBackslash(std::wstring(folder, length)) + L"\\Temp";
}

bool IsInCopyFolder(const std::wstring& exePath, const std::wstring& windowsTemp) {
  if (windowsTemp.empty()) return false;
  const std::wstring base = Upper(WithoutTrailingBackslash(LongForm(windowsTemp))) + L"\\";
  const std::wstring exe = Upper(LongForm(exePath));
  if (exe.compare(0, base.size(), base) != 0) return false;
  // What follows must be "<prefix><name>\<file>": one folder level, then a file name.
  const std::wstring rest = exe.substr(base.size());
  const std::wstring prefix = Upper(kCopyFolderPrefix);
  const size_t slash = rest.find(L'\\');
  return slash != std::wstring::npos && slash > prefix.size() &&
         rest.compare(0, prefix.size(), prefix) == 0 && slash + 1 < rest.size() &&
         rest.find_first_of(L"\\/", slash + 1) == std::wstring::npos;
}

CopyFolderSecurity::CopyFolderSecurity() {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSddl, SDDL_REVISION_1,
                                                            &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

CopyFolderSecurity::~CopyFolderSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

std::wstring CreateCopyFolder(const std::wstring& windowsTemp, DWORD& error) {
  error = ERROR_SUCCESS;
  CopyFolderSecurity security;
  if (!security.Attributes()) {
    error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_INVALID_SECURITY_DESCR;
    return std::wstring();
  }
  const std::wstring base = WithoutTrailingBackslash(windowsTemp);
  if (base.empty()) {
    error = ERROR_PATH_NOT_FOUND;
    return std::wstring();
  }
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    const std::wstring name = NewFolderName();
    if (name.empty()) {
      error = ERROR_GEN_FAILURE;
      return std::wstring();
    }
    const std::wstring folder = base + L"\\" + name;
    if (CreateDirectoryW(folder.c_str(), security.Attributes())) return folder;
    error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  return std::wstring();
}
