#pragma once

// SkinUI markup (ui/markup): the process-wide resource settings, read by the loaders and the host.

#include <windows.h>

#include <stddef.h>

#include "ui/base/UIString.h"

namespace SkinUI {

class CSkinArchive;

// The process-wide resource settings: where layouts and images come from. The module whose
// resources are used, a folder for loose files, and optionally the skin archive read instead of
// files. There is one object for the process (Process()); it is set up once at start-up on the
// UI thread, before any window exists, and read by the layout and image loaders. CPaintHost's
// static operations of the same names forward here.
class CResourceSettings {
public:
  // The name the archive held in memory is selected under.
  static const wchar_t* const kMemoryArchiveName;

  static CResourceSettings& Process();

  CResourceSettings(const CResourceSettings&) = delete;
  CResourceSettings& operator=(const CResourceSettings&) = delete;

  void SetModuleInstance(HINSTANCE instance) { m_moduleInstance = instance; }
  HINSTANCE ModuleInstance() const { return m_moduleInstance; }
  void SetResourceInstance(HINSTANCE instance) { m_resourceInstance = instance; }
  // The resource instance, or the module instance while none is set.
  HINSTANCE ResourceInstance() const { return m_resourceInstance != nullptr ? m_resourceInstance : m_moduleInstance; }
  // Stored with a trailing backslash unless empty or already ending in a backslash or slash.
  void SetResourceFolder(const wchar_t* path);
  const CUIString& ResourceFolder() const { return m_resourceFolder; }

  // Selects the archive held in `data` (name "membuffer"); the memory must stay valid for the
  // rest of the run. Once "membuffer" is selected, later calls only replace the password.
  void SetResourceArchiveData(const void* data, size_t size, const char* password = nullptr);
  // Selects the archive file `name` below the resource folder.
  void SetResourceArchive(const wchar_t* name, bool cached = true, const char* password = nullptr);
  const CUIString& ResourceArchiveName() const { return m_archiveName; }
  // The stored password (at most 64 characters), or null when there is none.
  const char* ResourceArchivePassword() const { return m_archivePassword[0] != '\0' ? m_archivePassword : nullptr; }
  bool IsResourceArchiveCached() const { return m_archiveCached; }
  // The archive kept open while caching is on, or null.
  CSkinArchive* CachedResourceArchive() const { return m_openArchive; }
  // Closes the open archive (caching on only).
  void ReleaseResourceArchive();

private:
  CResourceSettings() = default;
  void StorePassword(const char* password);

  HINSTANCE m_moduleInstance = nullptr;
  HINSTANCE m_resourceInstance = nullptr;
  CUIString m_resourceFolder;
  CUIString m_archiveName;
  char m_archivePassword[65] = {};
  bool m_archiveCached = true;
  // Owned; stays open for the rest of the run unless another archive is selected or it is
  // released.
  CSkinArchive* m_openArchive = nullptr;
};

}  // namespace SkinUI
