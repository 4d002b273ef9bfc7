/*
 * Process-wide resource settings held in CPaintHost statics: module and resource instances, the
 * resource folder, and the skin archive with its password. In cached mode the archive is opened
 * when set and held in s_openArchive until CloseCachedArchive frees it; in uncached mode only its
 * name is kept.
 */
#include <string.h>

#include "ui/core/PaintHost.h"
#include "ui/core/SkinArchive.h"

namespace SkinUI {

const wchar_t* const CPaintHost::kMemoryArchiveName = L"membuffer";

HINSTANCE CPaintHost::s_moduleInstance = nullptr;
HINSTANCE CPaintHost::s_resourceInstance = nullptr;
CUIString CPaintHost::s_resourceFolder;
CUIString CPaintHost::s_archiveName;
char CPaintHost::s_archivePassword[65] = {};
// Starts true, so SetResourceArchiveData opens the memory archive unless an uncached
// SetResourceArchive came first.
bool CPaintHost::s_archiveCached = true;
CSkinArchive* CPaintHost::s_openArchive = nullptr;

void CPaintHost::SetModuleInstance(HINSTANCE instance) {
  s_moduleInstance = instance;
}

HINSTANCE CPaintHost::ModuleInstance() {
  return s_moduleInstance;
}

void CPaintHost::SetResourceInstance(HINSTANCE instance) {
  s_resourceInstance = instance;
}

HINSTANCE CPaintHost::ResourceInstance() {
  // Falls back to the module instance while no resource instance is set.
  return s_resourceInstance != nullptr ? s_resourceInstance : s_moduleInstance;
}

// Appends a backslash unless the path is empty or already ends in a separator: "skins" becomes
// "skins\", "skins/" is kept. SetResourceArchive joins this folder straight to the archive name.
void CPaintHost::SetResourceFolder(const wchar_t* path) {
  s_resourceFolder = path;
  const int length = s_resourceFolder.GetLength();
  if (length > 0) {
    const wchar_t last = s_resourceFolder[length - 1];
    if (last != L'\\' && last != L'/') {
      s_resourceFolder += L'\\';
    }
  }
}

const CUIString& CPaintHost::ResourceFolder() {
  return s_resourceFolder;
}

// At most 64 characters are kept and the buffer always ends in zero; null clears it, and
// ResourceArchivePassword then returns null.
void CPaintHost::StoreArchivePassword(const char* password) {
  memset(s_archivePassword, 0, sizeof(s_archivePassword));
  if (password != nullptr) {
    strncpy(s_archivePassword, password, sizeof(s_archivePassword) - 1);
  }
}

// Only a cached archive is freed here; the pointer is reset so a second call does nothing.
void CPaintHost::CloseCachedArchive() {
  if (s_archiveCached && s_openArchive != nullptr) {
    delete s_openArchive;
    s_openArchive = nullptr;
  }
}

// The password is stored before the name check; if the memory archive is already selected, only
// the password changes and the data passed now is not opened.
void CPaintHost::SetResourceArchiveData(const void* data, size_t size, const char* password) {
  StoreArchivePassword(password);
  if (s_archiveName == kMemoryArchiveName) {
    return;
  }
  CloseCachedArchive();
  s_archiveName = kMemoryArchiveName;
  if (s_archiveCached) {
    s_openArchive = CSkinArchive::OpenMemory(data, size, ResourceArchivePassword());
  }
}

// Same name and mode leave the archive open and change only the password; otherwise the old cached
// archive is freed before the new one opens.
void CPaintHost::SetResourceArchive(const wchar_t* name, bool cached, const char* password) {
  StoreArchivePassword(password);
  if (s_archiveName == name && s_archiveCached == cached) {
    return;
  }
  CloseCachedArchive();
  s_archiveName = name;
  s_archiveCached = cached;
  if (s_archiveCached) {
    const CUIString path = s_resourceFolder + s_archiveName;
    s_openArchive = CSkinArchive::OpenFile(path, ResourceArchivePassword());
  }
}

const CUIString& CPaintHost::ResourceArchiveName() {
  return s_archiveName;
}

const char* CPaintHost::ResourceArchivePassword() {
  return s_archivePassword[0] != '\0' ? s_archivePassword : nullptr;
}

bool CPaintHost::IsResourceArchiveCached() {
  return s_archiveCached;
}

CSkinArchive* CPaintHost::CachedResourceArchive() {
  return s_openArchive;
}

void CPaintHost::ReleaseResourceArchive() {
  CloseCachedArchive();
}

}  // namespace SkinUI
