#pragma once

#include <windows.h>
#include <commctrl.h>

#include <stddef.h>

#include "ui/controls/UIEvents.h"
#include "ui/controls/UIListeners.h"
#include "ui/core/UIArrays.h"
#include "ui/core/UIString.h"
#include "ui/core/UIStringMap.h"

namespace SkinUI {

class CControlUI;
class CSkinArchive;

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

  // ======== Construction, binding and window settings (stand-in: PaintHostStandIn.cpp) ========
  // The smallest part of the resource side that the dispatch needs; replaced by the real one.

  CPaintHost();
  CPaintHost(const CPaintHost&) = delete;
  CPaintHost& operator=(const CPaintHost&) = delete;
  ~CPaintHost();

  void Attach(HWND window, const wchar_t* name = nullptr);
  HWND WindowHandle() const { return m_window; }
  HDC PaintDC() const { return m_paintDC; }
  CControlUI* Root() const { return m_root; }
  POINT MousePosition() const { return m_lastMousePos; }
  const CUIString& Name() const { return m_name; }
  void Invalidate();
  static const CUIPtrArray& Hosts();
  static HPEN DirtyFramePen();
  static void ExpandLanguageTokens(CUIString& text);
  SIZE MinTrackSize() const { return m_minTrackSize; }
  SIZE MaxTrackSize() const { return m_maxTrackSize; }
  bool ShowDirty() const { return m_showDirty; }
  bool NoActivate() const { return m_noActivate; }
  bool IsLayered() const { return m_layered; }
  bool IsLayeredChanged() const { return m_layeredChanged; }

  // ======== Dispatch: tree binding, painting and mouse input (PaintHostDispatch.cpp) ========

  // Installs the root (the host owns it from now on) and initialises the tree.
  bool AttachRoot(CControlUI* root);
  // Binds a subtree to this host under `parent` (null: the control's own parent) and
  // registers its names.
  bool InitTree(CControlUI* control, CControlUI* parent);
  bool RenameControl(CControlUI* control, const wchar_t* newName);
  // Called by every control's destructor: drops every reference the host holds to it.
  void ForgetControl(CControlUI* control);
  bool IsPainting() const { return m_painting; }
  // Normalises `rect` in place (no negative origin, no inverted edges) before using it.
  void Invalidate(RECT& rect);
  void NeedUpdate() { m_updateNeeded = true; }
  void CaptureMouse();
  void ReleaseMouse();
  bool IsMouseCaptured() const { return m_captured; }
  // True when the message was handled; `result` is then its answer.
  bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  CControlUI* ControlAt(POINT point) const;
  CControlUI* ControlAt(CControlUI* parent, POINT point) const;
  CControlUI* ControlByName(const wchar_t* name);
  CControlUI* SubControlByName(CControlUI* parent, const wchar_t* name) const;
  CControlUI* SubControlByClass(CControlUI* parent, const wchar_t* className, int index);
  CUIPtrArray& SubControlsByClass(CControlUI* parent, const wchar_t* className);
  CUIPtrArray& FoundControls() { return m_foundControls; }

  // ======== Focus, keyboard, tooltips and pre-translation (PaintHostFocus.cpp) ========

  CControlUI* FocusedControl() const { return m_focused; }
  void FocusControl(CControlUI* control, bool focusWindow = false);
  void FocusWhenReady(CControlUI* control);
  bool FocusNextTabStop(bool forward);
  // True when the message is consumed for this host.
  bool PreProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // True when the queued message must not be dispatched.
  static bool PreTranslate(const MSG* msg);
  static void RunMessageLoop();
  HWND ToolTipWindow() const { return m_toolTipWindow; }

  // ======== Notifications, timers and control lists (PaintHostNotify.cpp) ========

  bool AddNotifyListener(INotifyUI* listener);
  bool RemoveNotifyListener(INotifyUI* listener);
  bool AddPreFilter(IMessageFilterUI* filter);
  bool RemovePreFilter(IMessageFilterUI* filter);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  bool AddAcceleratorTranslator(ITranslateAccelerator* translator);
  bool RemoveAcceleratorTranslator(ITranslateAccelerator* translator);
  bool TranslateAccelerators(const MSG* msg);

  void Notify(NotifyEvent& event, bool async = false, bool allowRepeat = true);
  void Notify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false,
              bool allowRepeat = true);
  void SetUseVirtualWindow(bool use) { m_useVirtualWindow = use; }

  bool StartTimer(CControlUI* control, int timerId, UINT elapseMs);
  bool StopTimer(CControlUI* control, int timerId);
  void StopTimers(CControlUI* control);
  void StopAllTimers();

  void AddLeaveListener(CControlUI* control);
  void RemoveLeaveListener(CControlUI* control);
  bool AddPostPaint(CControlUI* control);
  bool RemovePostPaint(CControlUI* control);
  bool InsertPostPaint(CControlUI* control, int index);
  int PostPaintCount() const { return m_postPaint.GetSize(); }
  bool AddNativeWindow(CControlUI* control, HWND window);
  bool RemoveNativeWindow(HWND window);
  RECT NativeWindowRect(HWND window) const;
  int NativeWindowCount() const { return m_nativeWindows.GetSize(); }
  HWND NativeWindowAt(int index) const { return static_cast<HWND>(m_nativeWindows.GetAt(index)); }
  CControlUI* NativeWindowControlAt(int index) const { return static_cast<CControlUI*>(m_nativeControls.GetAt(index)); }

  // Detaches the subtree now and deletes it when the queue reaches WM_APP + 1; the host owns
  // it from here on.
  void ScheduleDelete(CControlUI* control);

  bool AddOptionGroup(const wchar_t* group, CControlUI* control);
  CUIPtrArray* OptionGroup(const wchar_t* group);
  void RemoveOptionGroup(const wchar_t* group, CControlUI* control);
  void RemoveAllOptionGroups();

  static const UINT kAsyncMessage = WM_APP + 1;
  static const UINT kLayeredTimerId = 0x2000;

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

  // ======== Construction, binding and window settings (stand-in) ========
  HWND m_window = nullptr;
  HDC m_paintDC = nullptr;  // GetDC of the window, released by the destructor
  CControlUI* m_root = nullptr;
  POINT m_lastMousePos = {-1, -1};
  CUIString m_name;
  SIZE m_minTrackSize = {0, 0};
  SIZE m_maxTrackSize = {0, 0};
  bool m_showDirty = false;
  bool m_noActivate = false;
  bool m_layered = false;
  bool m_layeredChanged = false;
  RECT m_layeredDirty = {0, 0, 0, 0};
  static CUIPtrArray s_hosts;
  static HPEN s_dirtyFramePen;

  // ======== Dispatch ========
  friend class CControlWatch;
  // Hooks of construction, Attach and destruction for the run-time state.
  void StartRuntime();
  void ResetRuntimeForAttach();
  void ShutDownRuntime();
  void ShutDownGdiplus();
  void RuntimeWindowChanged();
  bool PaintNow();
  void PrintClient(HDC hdc, LPARAM flags);
  void HandleClose();
  bool HandleSetCursor(WPARAM wParam, LPARAM lParam);
  bool HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  void ChangeHover(CControlUI* control, UIEvent& event);
  CControlUI* OwnControlAt(POINT point) const;
  void UpdateMousePosition(UINT msg, LPARAM lParam);
  void Deliver(CControlUI* control, UIEvent& event);
  static POINT ClientPoint(HWND window, UINT msg, LPARAM lParam);

  CControlUI* m_focused = nullptr;
  CControlUI* m_hover = nullptr;
  CControlUI* m_pressed = nullptr;
  CControlUI* m_keyDownControl = nullptr;
  bool m_updateNeeded = false;
  bool m_windowInitPending = true;
  bool m_focusNeeded = false;
  bool m_painting = false;
  bool m_captured = false;
  bool m_mouseTracking = false;
  HDC m_offscreenDC = nullptr;
  HBITMAP m_offscreenBitmap = nullptr;
  CUIStringMap m_nameMap;         // name -> control, not owned
  CUIPtrArray m_foundControls;
  CUIPtrArray m_watches;          // CControlWatch* of deliveries in progress
  ULONG_PTR m_gdiplusToken = 0;

  // ======== Focus, keyboard, tooltips ========
  void HandleKey(UINT msg, WPARAM wParam, LPARAM lParam);
  void HandleKillFocus(WPARAM wParam);
  void ShowToolTip(CControlUI* control, POINT point);
  void HideToolTip();
  void DestroyToolTip();

  HWND m_toolTipWindow = nullptr;
  TOOLINFOW m_toolInfo = {};
  CUIString m_toolTipText;  // the text m_toolInfo points into
  CControlUI* m_toolTipControl = nullptr;
  int m_toolTipWidth = -1;
  int m_hoverTime = 1000;

  // ======== Notifications, timers and control lists ========
  struct TimerRecord {
    CControlUI* control;
    int timerId;
    HWND window;
    UINT systemId;
    bool killed;
  };
  void PostAsyncMessage();
  void DeliverQueued();
  void DeleteScheduled();
  void DiscardQueuedNotifications();
  void FireTimer(WPARAM wParam, LPARAM lParam);
  void CallListeners(NotifyEvent& event);
  static void RemoveFirst(CUIPtrArray& list, void* item, bool* removed);

  CUIPtrArray m_notifyListeners;
  CUIPtrArray m_preFilters;
  CUIPtrArray m_messageFilters;
  CUIPtrArray m_translators;
  CUIPtrArray m_leaveListeners;
  CUIPtrArray m_postPaint;
  CUIPtrArray m_nativeWindows;
  CUIPtrArray m_nativeControls;
  CUIPtrArray m_delayedDeletion;   // owned CControlUI*
  CUIPtrArray m_asyncNotifications;  // owned NotifyEvent*
  CUIPtrArray m_timers;            // owned TimerRecord*
  UINT m_nextTimerId = 4096;
  bool m_asyncPosted = false;
  bool m_useVirtualWindow = false;
  CUIStringMap m_optionGroups;     // group -> owned CUIPtrArray*
};

}  // namespace SkinUI
