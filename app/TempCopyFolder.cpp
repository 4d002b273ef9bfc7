/*
 * Makes and checks the folder under the Windows temporary folder that the uninstaller's temporary
 * copy runs from. CreateCopyFolder makes a new GUID-named folder with the descriptor
 * CopyFolderSecurity parses from SDDL, and tries another name when one is taken. IsInCopyFolder
 * judges by path text alone whether an executable sits directly in such a folder.
 * IsProtectedCopyFolder opens the folder itself without following a link, then checks its
 * attributes, its real path and its security through IsCopyFolderSecurity, with SystemFolderOwner
 * supplying the one extra owner accepted. Paths are compared after LongForm, Upper and
 * WithoutTrailingBackslash, so short names, case and trailing separators do not matter.
 */
#include "app/TempCopyFolder.h"

#include "app/HeldFolder.h"

#include <aclapi.h>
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
  // Called without a buffer, this returns the size needed including the terminator; 0 means the
  // path cannot be resolved, and then the path comes back unchanged.
  const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::vector<wchar_t> buffer(needed + 1);
  const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), needed + 1);
  // A length above `needed` means the buffer no longer fits (the path changed between the two
  // calls); the input is kept rather than a cut-off form.
  if (length == 0 || length > needed) return path;
  return std::wstring(buffer.data(), length);
}

std::wstring Upper(std::wstring text) {
  // Skipped on empty text, where &text[0] would point at nothing to convert.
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
  // The count includes the terminator: 38 characters of "{8-4-4-4-12}" plus one make 39, and
  // anything else is taken as failure. The name then keeps the 36 characters after the opening
  // brace.
  if (StringFromGUID2(guid, text, 40) != 39) return std::wstring();
  // "{...}" without the braces.
  return std::wstring(kCopyFolderPrefix) + std::wstring(text + 1, 36);
}

bool IsTrustedSid(PSID sid, PSID systemFolderOwner) {
  // Matches Administrators, LocalSystem or the given system-folder owner; a null or invalid SID on
  // either side never matches.
  return sid != nullptr && IsValidSid(sid) &&
         (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinLocalSystemSid) ||
          (systemFolderOwner != nullptr && IsValidSid(systemFolderOwner) && EqualSid(sid, systemFolderOwner)));
}

}  // namespace

bool IsCopyFolderSecurity(PSECURITY_DESCRIPTOR descriptor, PSID systemFolderOwner) {
  if (descriptor == nullptr) return false;
  PSID owner = nullptr;
  BOOL ownerDefaulted = FALSE;
  BOOL daclPresent = FALSE;
  BOOL daclDefaulted = FALSE;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  // If any of the three reads fails, the descriptor is rejected.
  if (!GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
      !GetSecurityDescriptorDacl(descriptor, &daclPresent, &dacl, &daclDefaulted) ||
      !GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    return false;
  }
  // No access list at all lets everyone do anything.
  if (!IsTrustedSid(owner, systemFolderOwner) || !daclPresent || dacl == nullptr) return false;
  // Recorded for every entry, deny entries included, and judged only after the loop.
  bool inherited = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) return false;
    inherited = inherited || (header->AceFlags & INHERITED_ACE) != 0;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    // Anyone else let in at all, or an entry of a kind not read here: not ours.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
    // An allow entry with an empty mask grants nothing, so its SID does not matter; an allow of
    // any access to Users returns false.
    if (ace->Mask != 0 && !IsTrustedSid(&ace->SidStart, systemFolderOwner)) return false;
  }
  // Nothing of the folder above reaches it.
  return (control & SE_DACL_PROTECTED) != 0 || !inherited;
}

PSID SystemFolderOwner(PSECURITY_DESCRIPTOR& descriptor) {
  // Reset first, so the caller can free it whenever it is non-null, whatever happened here.
  descriptor = nullptr;
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // A length of MAX_PATH or more means the buffer was too small.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  PSID owner = nullptr;
  if (GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    descriptor = nullptr;
    return nullptr;
  }
  // The SID points into `descriptor`, so it is usable only until the caller frees that.
  return owner;
}

bool IsProtectedCopyFolder(const std::wstring& folder) {
  if (folder.empty()) return false;
  // Backup semantics are needed to open a folder at all. Opening the reparse point itself makes a
  // link show FILE_ATTRIBUTE_REPARSE_POINT, so a link is refused instead of being judged by its
  // target.
  HANDLE handle = CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO info = {};
  bool ours = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof(info)) &&
              (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
              (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  // What was opened lies where the path says: a platform that opens a link's target (Wine) shows
  // the target's attributes, but not its place.
  ours = ours && SamePath(RealPathOf(handle), WithoutTrailingBackslash(LongForm(folder)));
  PSECURITY_DESCRIPTOR descriptor = nullptr;  // LocalFree
  ours = ours &&
         GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                         nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS;
  // Closed before the security is judged; every later check uses what was read through this
  // handle, not the path again.
  CloseHandle(handle);
  PSECURITY_DESCRIPTOR systemDescriptor = nullptr;  // LocalFree
  // The system folder's owner is read only when every earlier check passed.
  const PSID systemOwner = ours ? SystemFolderOwner(systemDescriptor) : nullptr;
  ours = ours && IsCopyFolderSecurity(descriptor, systemOwner);
  if (systemDescriptor != nullptr) LocalFree(systemDescriptor);
  if (descriptor != nullptr) LocalFree(descriptor);
  return ours;
}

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
  // Base ends in a backslash, so a sibling such as "...\TEMPX\..." does not match.
  if (exe.compare(0, base.size(), base) != 0) return false;
  // What follows must be "<prefix><name>\<file>": one folder level, then a file name.
  const std::wstring rest = exe.substr(base.size());
  const std::wstring prefix = Upper(kCopyFolderPrefix);
  const size_t slash = rest.find(L'\\');
  // slash > prefix.size() requires at least one name character after the prefix, and slash + 1 <
  // size requires a file name. No later separator is allowed, so "<PREFIX>\a.exe" and
  // "<PREFIX>x\sub\a.exe" both fail.
  return slash != std::wstring::npos && slash > prefix.size() &&
         rest.compare(0, prefix.size(), prefix) == 0 && slash + 1 < rest.size() &&
         rest.find_first_of(L"\\/", slash + 1) == std::wstring::npos;
}

CopyFolderSecurity::CopyFolderSecurity() {
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kCopyFolderSddl, SDDL_REVISION_1,
                                                            &descriptor_, nullptr)) {
    // Nulled, so Attributes() returns null and the destructor frees nothing; attributes_ stays
    // zeroed.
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
    // Falls back to ERROR_INVALID_SECURITY_DESCR, so a failure is never reported as ERROR_SUCCESS.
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
    // CreateDirectoryW fails on any existing entry of that name, folder, file or link, so nothing
    // already there is adopted.
    if (CreateDirectoryW(folder.c_str(), security.Attributes())) return folder;
    error = GetLastError();
    // Only a name clash leads to another attempt; any other error ends at once.
    if (error != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  // After eight clashes, `error` still holds ERROR_ALREADY_EXISTS.
  return std::wstring();
}
