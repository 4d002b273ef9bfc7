/*
 * Holds the process-wide resource folder, archive name, cached flag, password and open archive in
 * one CResourceSettings object reached through Process(). The rules match CPaintHost's static
 * settings: a trailing separator is added to the folder, the password is cut to fit its buffer,
 * and a cached archive is opened when set and freed by ReleaseResourceArchive.
 */
#include "ui/markup/ResourceSettings.h"

#include <string.h>

#include "ui/markup/SkinArchive.h"

namespace SkinUI {

const wchar_t* const CResourceSettings::kMemoryArchiveName = L"membuffer";

// The function-local static is created on first call, and C++ makes that initialisation run once
// even across threads.
CResourceSettings& CResourceSettings::Process() {
  // Never destroyed: the open archive stays open until the process ends.
  static CResourceSettings* settings = new CResourceSettings();
  return *settings;
}

// "skins" becomes "skins\"; an empty path stays empty.
void CResourceSettings::SetResourceFolder(const wchar_t* path) {
  m_resourceFolder = path;
  const int length = m_resourceFolder.GetLength();
  if (length > 0) {
    const wchar_t last = m_resourceFolder[length - 1];
    if (last != L'\\' && last != L'/') {
      m_resourceFolder += L'\\';
    }
  }
}

// The buffer is zeroed first, so it always ends in zero; null clears the password.
void CResourceSettings::StorePassword(const char* password) {
  memset(m_archivePassword, 0, sizeof(m_archivePassword));
  if (password != nullptr) {
    strncpy(m_archivePassword, password, sizeof(m_archivePassword) - 1);
  }
}

// An uncached archive is never opened, so nothing is freed for it.
void CResourceSettings::ReleaseResourceArchive() {
  if (m_archiveCached && m_openArchive != nullptr) {
    delete m_openArchive;
    m_openArchive = nullptr;
  }
}

// If the memory archive is already selected, only the password changes and the data passed now is
// not opened.
void CResourceSettings::SetResourceArchiveData(const void* data, size_t size, const char* password) {
  StorePassword(password);
  if (m_archiveName == kMemoryArchiveName) {
    return;
  }
  ReleaseResourceArchive();
  m_archiveName = kMemoryArchiveName;
  if (m_archiveCached) {
    m_openArchive = CSkinArchive::OpenMemory(data, size, ResourceArchivePassword());
  }
}

// Unchanged name and mode keep the open archive; only the password is updated.
void CResourceSettings::SetResourceArchive(const wchar_t* name, bool cached, const char* password) {
  StorePassword(password);
  if (m_archiveName == name && m_archiveCached == cached) {
    return;
  }
  ReleaseResourceArchive();
  m_archiveName = name;
  m_archiveCached = cached;
  if (m_archiveCached) {
    const CUIString path = m_resourceFolder + m_archiveName;
    m_openArchive = CSkinArchive::OpenFile(path, ResourceArchivePassword());
  }
}

}  // namespace SkinUI
