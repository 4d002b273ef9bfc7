/*
 * Decides whether only trusted principals can change the folders on a path, by reading each
 * folder's owner and access list. OnlyTrustedCanChangeFolderChain splits a normalised path into
 * the volume root and each folder below it. It reads each one's descriptor through
 * ReadFolderDescriptor and hands it to OnlyTrustedCanChange, which tests the owner and every entry
 * that applies to the folder against a TrustedPrincipals set. The first folder that fails, or
 * cannot be read, ends the walk with false.
 */
#include "app/FolderChainSecurity.h"

#include <aclapi.h>

#include "app/DeletionGuard.h"

namespace {

// Rights on a folder that let their holder change what its path leads to or what lies in it.
constexpr ACCESS_MASK kChangeRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                      FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL | MAXIMUM_ALLOWED;
// Dropped from the forbidden rights at the volume root alone (see OnlyTrustedCanChange).
constexpr ACCESS_MASK kAddEntryRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
// SECURITY_NT_AUTHORITY, SECURITY_SERVICE_ID_BASE_RID and the five sub-authorities of NT
// SERVICE\TrustedInstaller.
constexpr DWORD kTrustedInstallerRids[] = {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};

// Frees a descriptor that GetSecurityInfo allocated.
class LocalDescriptor {
 public:
  LocalDescriptor() = default;
  ~LocalDescriptor() {
    if (descriptor_) LocalFree(descriptor_);
  }
  LocalDescriptor(const LocalDescriptor&) = delete;
  LocalDescriptor& operator=(const LocalDescriptor&) = delete;
  // Handed to GetSecurityInfo as its out-parameter; the descriptor stored there is freed by the
  // destructor.
  PSECURITY_DESCRIPTOR* Receive() { return &descriptor_; }
  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Opens `path` as itself, not following a link at its last name, and reads its owner and access
// list into `descriptor`. False when it cannot be opened, is no folder, is a link, or its real
// path differs from `path`, so a link anywhere above makes the check fail rather than judge its
// target.
bool ReadFolderDescriptor(const std::wstring& path, LocalDescriptor& descriptor) {
  HANDLE folder = CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  bool read = GetFileInformationByHandleEx(folder, FileAttributeTagInfo, &tag, sizeof(tag)) &&
              (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  // Where the handle really leads: a link higher up shows here (a platform may open a link's
  // target despite FILE_FLAG_OPEN_REPARSE_POINT).
  if (read) {
    std::vector<wchar_t> real(32768, 0);
    const DWORD length = GetFinalPathNameByHandleW(folder, real.data(), static_cast<DWORD>(real.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    // GetFinalPathNameByHandleW returns the size it needs when the buffer is too small, so a
    // length at or above the buffer size counts as failure.
    read = length > 0 && length < real.size();
    if (read) {
      std::wstring text(real.data(), length);
      if (text.compare(0, 4, L"\\\\?\\") == 0) text.erase(0, 4);
      text = NormalizeLocalPath(text);
      // `path` must already be normalised, as each chain element is; case is ignored.
      read = CompareStringOrdinal(text.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL;
    }
  }
  // Only the owner and access list are asked for, the two that OnlyTrustedCanChange reads; the
  // separate out-pointers stay null because the descriptor is parsed later.
  read = read && GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, nullptr, nullptr, descriptor.Receive()) == ERROR_SUCCESS;
  // Closed on every path once opened; the descriptor outlives the handle.
  CloseHandle(folder);
  return read;
}

}  // namespace

TrustedPrincipals TrustedPrincipals::Administrators() {
  TrustedPrincipals trusted;
  // A well-known SID that cannot be built is skipped, leaving the set smaller rather than failing.
  for (WELL_KNOWN_SID_TYPE type : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(sid);
    if (CreateWellKnownSid(type, nullptr, sid, &size)) trusted.Add(sid);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID installer = nullptr;
  // Six sub-authorities taken from kTrustedInstallerRids; the two unused slots are zero.
  if (AllocateAndInitializeSid(&nt, 6, kTrustedInstallerRids[0], kTrustedInstallerRids[1], kTrustedInstallerRids[2],
                               kTrustedInstallerRids[3], kTrustedInstallerRids[4], kTrustedInstallerRids[5], 0, 0,
                               &installer)) {
    trusted.Add(installer);
    // Add copied the bytes, so the allocated SID is freed at once.
    FreeSid(installer);
  }
  return trusted;
}

bool TrustedPrincipals::Add(PSID sid) {
  if (!sid || !IsValidSid(sid)) return false;
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  // Stores GetLengthSid bytes as a copy, so the set owns its SIDs and callers may free theirs.
  sids_.emplace_back(bytes, bytes + GetLengthSid(sid));
  return true;
}

bool TrustedPrincipals::Contains(PSID sid) const {
  if (!sid || !IsValidSid(sid)) return false;
  for (const std::vector<BYTE>& known : sids_) {
    // EqualSid takes a non-const PSID; the stored bytes are only read.
    if (EqualSid(const_cast<BYTE*>(known.data()), sid)) return true;
  }
  return false;
}

bool OnlyTrustedCanChange(PSECURITY_DESCRIPTOR descriptor, bool volumeRoot, const TrustedPrincipals& trusted) {
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  // A missing descriptor, an unreadable owner or an owner outside `trusted` fails at once, since
  // an owner can always rewrite the access list.
  if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !trusted.Contains(owner)) {
    return false;
  }
  BOOL present = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return false;
  if (!present || !dacl) return false;  // no access list: everyone may do everything
  // Example: at C:\, an entry granting an untrusted group only FILE_ADD_SUBDIRECTORY passes, while
  // the same entry on C:\Program Files fails.
  const ACCESS_MASK forbidden = volumeRoot ? kChangeRights & ~kAddEntryRights : kChangeRights;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* entry = nullptr;
    // An entry that cannot be read fails the whole check.
    if (!GetAce(dacl, i, &entry)) return false;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
    // Inherit-only entries do not apply to this folder itself, only to what is created inside it.
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
      case SYSTEM_AUDIT_ACE_TYPE:
      case SYSTEM_ALARM_ACE_TYPE:
        continue;  // takes nothing away from what the allowing entries grant
      case ACCESS_ALLOWED_ACE_TYPE: {
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The SID starts at SidStart, inside the entry itself.
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        // Any forbidden bit held by an untrusted SID fails; generic and MAXIMUM_ALLOWED bits are
        // matched as they appear, unmapped.
        if ((allowed->Mask & forbidden) && !trusted.Contains(sid)) return false;
        continue;
      }
      default:
        // Every other type, allowed object and callback entries included, is treated as granting
        // everything.
        return false;
    }
  }
  return true;
}

bool OnlyTrustedCanChangeFolderChain(const std::wstring& folder, const TrustedPrincipals& trusted) {
  // A path that NormalizeLocalPath rejects gives false.
  const std::wstring normalized = NormalizeLocalPath(folder);
  if (normalized.empty()) return false;
  // "C:\" first, then each folder below it.
  std::vector<std::wstring> chain = {normalized.substr(0, 3)};
  // Example: "C:\A\B" gives "C:\", "C:\A", "C:\A\B": each separator and the end add a prefix, and
  // pos 3 adds nothing since the root is already in.
  for (size_t pos = 3; pos <= normalized.size(); ++pos) {
    if (pos == normalized.size() || normalized[pos] == L'\\') {
      if (pos > 3) chain.push_back(normalized.substr(0, pos));
    }
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    LocalDescriptor descriptor;
    // Index 0 is the root, the only element given the volume-root allowance; each descriptor is
    // freed at the end of its iteration.
    if (!ReadFolderDescriptor(chain[i], descriptor) || !OnlyTrustedCanChange(descriptor.Get(), i == 0, trusted)) {
      return false;
    }
  }
  return true;
}
