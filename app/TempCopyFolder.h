#pragma once
#include <windows.h>

#include <string>

// The folder the uninstaller's temporary copy runs from. The copy runs with administrator rights,
// so it must lie where no program of a standard user can replace it, rename it or put a library
// beside it: a new folder of its own directly under the Windows temporary folder
// (%SystemRoot%\Temp, where standard users may create entries but cannot delete or rename those
// of others), open to Administrators and SYSTEM only, holding nothing but the copy.

// Names of copy folders begin with this, followed by a new GUID.
constexpr const wchar_t* kCopyFolderPrefix = L"QuorvexUninstall-";

// The Windows temporary folder: the system's Windows folder (GetSystemWindowsDirectoryW, never an
// environment variable) followed by "\Temp"; empty when the system does not say.
std::wstring WindowsTempFolder();

// True when `exePath` names a file directly inside a copy folder that lies directly in
// `windowsTemp`. Both are compared in their long form and without regard to case.
bool IsInCopyFolder(const std::wstring& exePath, const std::wstring& windowsTemp);

// True when `descriptor` is a copy folder's as CreateCopyFolder makes it: owned by Administrators
// or SYSTEM, an access list that lets nobody else in at all, and nothing inherited from the folder
// above (a protected list, or one without inherited entries). `systemFolderOwner` (may be null) is
// trusted as those two are: it owns the system folder already (TrustedInstaller on Windows; under
// Wine, which keeps neither owners nor access lists, the one account, owner of every file).
bool IsCopyFolderSecurity(PSECURITY_DESCRIPTOR descriptor, PSID systemFolderOwner);

// The owner of the system folder; `descriptor` holds it and is the caller's to LocalFree. Null
// when it cannot be read.
PSID SystemFolderOwner(PSECURITY_DESCRIPTOR& descriptor);

// True when `folder`, read through one handle that does not follow a link, is a folder and no
// link, and its owner and access list pass IsCopyFolderSecurity. A folder of that name made by
// a standard user is none.
bool IsProtectedCopyFolder(const std::wstring& folder);

// The security descriptor a copy folder is created with: owner Administrators, and a protected
// access list (nothing inherited from the folder above) that allows full access to Administrators
// and to SYSTEM, for the folder and everything created inside it, and nothing to anyone else.
class CopyFolderSecurity {
 public:
  CopyFolderSecurity();
  ~CopyFolderSecurity();
  CopyFolderSecurity(const CopyFolderSecurity&) = delete;
  CopyFolderSecurity& operator=(const CopyFolderSecurity&) = delete;

  // Null when the descriptor could not be built.
  PSECURITY_DESCRIPTOR Descriptor() const { return descriptor_; }
  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;  // owned, LocalFree
  SECURITY_ATTRIBUTES attributes_ = {};
};

// Creates a new copy folder in `windowsTemp`, with CopyFolderSecurity. Returns its path, or an
// empty string with the system error code in `error`. An existing folder is never reused.
std::wstring CreateCopyFolder(const std::wstring& windowsTemp, DWORD& error);
