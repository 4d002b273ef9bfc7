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
