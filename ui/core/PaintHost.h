#pragma once

#include <windows.h>

#include <stddef.h>

#include "ui/core/UIString.h"

namespace SkinUI {

class CSkinArchive;
class CControlUI;
struct NotifyEvent;

// The per-window manager of the framework: one instance is embedded in every framework window.
// Its facets are declared in sections below and implemented in PaintHost*.cpp files, one per
// facet.
class CPaintHost {
public:
  // ======== Process-wide resource settings (PaintHostSettings.cpp) ========
  // Where layouts and images come from: the module, a folder for loose files, and optionally
  // the skin archive read instead of files. Set up once at start-up on the UI thread.

  static void SetModuleInstance(HINSTANCE instance);
  static HINSTANCE ModuleInstance();
  static void SetResourceInstance(HINSTANCE instance);
  // The resource instance, or the module instance while none is set.
  static HINSTANCE ResourceInstance();
  // Stored with a trailing backslash unless empty or already ending in a backslash or slash.
  static void SetResourceFolder(const wchar_t* path);
  static const CUIString& ResourceFolder();

  // Selects the archive held in `data` (name "membuffer"); the memory must stay valid for the
  // rest of the run. Once "membuffer" is selected, later calls only replace the password.
  static void SetResourceArchiveData(const void* data, size_t size, const char* password = nullptr);
  // Selects the archive file `name` below the resource folder.
  static void SetResourceArchive(const wchar_t* name, bool cached = true, const char* password = nullptr);
  static const CUIString& ResourceArchiveName();
  // The stored password (at most 64 characters), or null when there is none.
  static const char* ResourceArchivePassword();
  static bool IsResourceArchiveCached();
  // The archive kept open while caching is on, or null. Owned by the settings.
  static CSkinArchive* CachedResourceArchive();
  // Closes the open archive (caching on only).
  static void ReleaseResourceArchive();

  static const wchar_t* const kMemoryArchiveName;

  // ======== Pending: the run-time facets the controls call, until they land ========
  // (ui/controls/PendingHostCalls.cpp holds empty stand-ins)
  static bool Hsl(short* hue, short* saturation, short* lightness);
  bool InitTree(CControlUI* control, CControlUI* parent);
  bool RenameControl(CControlUI* control, const wchar_t* newName);
  void ForgetControl(CControlUI* control);
  void Invalidate(RECT& rect);
  void NeedUpdate();
  CControlUI* FocusedControl() const;
  void FocusControl(CControlUI* control, bool focusWindow = false);
  void Notify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false,
              bool allowRepeat = true);
  void SetUseVirtualWindow(bool use);
  void RemoveLeaveListener(CControlUI* control);
  bool AddPostPaint(CControlUI* control);
  bool RemovePostPaint(CControlUI* control);
  void ScheduleDelete(CControlUI* control);
  CControlUI* SubControlByName(CControlUI* parent, const wchar_t* name);

private:
  // ======== Process-wide resource settings ========
  static void StoreArchivePassword(const char* password);
  static void CloseCachedArchive();

  static HINSTANCE s_moduleInstance;
  static HINSTANCE s_resourceInstance;
  static CUIString s_resourceFolder;
  static CUIString s_archiveName;
  static char s_archivePassword[65];
  static bool s_archiveCached;
  static CSkinArchive* s_openArchive;
};

}  // namespace SkinUI
