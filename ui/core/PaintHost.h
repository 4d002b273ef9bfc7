#pragma once

#include <windows.h>
#include <commctrl.h>

#include <stddef.h>

#include "ui/core/UIEvents.h"
#include "ui/core/UIListeners.h"
#include "ui/core/HostResources.h"
#include "ui/core/ImageAttributeText.h"
#include "ui/core/UIArrays.h"
#include "ui/core/UIString.h"
#include "ui/core/UIStringMap.h"

namespace SkinUI {

class CControlUI;
class CSkinArchive;
struct ImageData;

// The per-window manager of the framework: one instance is embedded in every framework window.
// Its facets are declared in sections below and implemented in PaintHost*.cpp files, one per
// facet.
class CPaintHost {
public:
  // ======== Construction and window binding (PaintHost.cpp) ========
  // The first host constructed sets up the process-wide state (common controls, "msimg32.dll",
  // the dirty-frame pen, the shared resource set).

  CPaintHost();
  CPaintHost(const CPaintHost&) = delete;
  CPaintHost& operator=(const CPaintHost&) = delete;
  ~CPaintHost();

  // Empties the host's own resources and window custom attributes and binds it to `window`,
  // taking its DC for measuring and painting.
  void Attach(HWND window, const wchar_t* name = nullptr);
  HWND WindowHandle() const { return m_window; }
  HDC PaintDC() const { return m_paintDC; }
  CControlUI* Root() const { return m_root; }
  // Last mouse position seen, in client coordinates; (-1, -1) before any.
  POINT MousePosition() const { return m_lastMousePos; }
  const CUIString& Name() const { return m_name; }
  // Repaints the whole client area: in layered mode by growing the layered dirty rectangle.
  void Invalidate();

  // Every host attached to a window.
  static const CUIPtrArray& Hosts();
  // Solid red pen, width 1, for the "showdirty" frames; made by the first host.
  static HPEN DirtyFramePen();

  // ======== Resources: fonts, images, default attributes, colours, texts (PaintHostResources.cpp) ========

  static void AddLanguageText(int id, const wchar_t* text);
  // The registered text, or null.
  static const wchar_t* LanguageText(int id);
  static void RemoveLanguageText(int id);
  static void RemoveAllLanguageTexts();
  // Replaces the tokens %{id} of registered texts in place; other tokens stay as they are.
  static void ExpandLanguageTokens(CUIString& text);

  typedef CControlUI* (*PluginCreateProc)(const wchar_t* className);
  // Loads a module and records its "CreateControl" export; modules stay loaded for the run.
  static bool LoadPlugin(const wchar_t* path);
  // PluginCreateProc entries.
  static const CUIPtrArray& Plugins();

  // Hue 0..360 (180 unchanged), saturation and lightness 0..200 (100 unchanged); true when on.
  static bool Hsl(short* hue, short* saturation, short* lightness);
  static void SetHsl(bool on, short hue, short saturation, short lightness);

  // The set registrations marked shared go to; visible to every host.
  static HostResources& SharedResources();
  HostResources& OwnResources() { return m_resources; }

  void SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool strikeout,
                      bool shared = false);
  // Null when the font cannot be created; a font already registered under `id` is replaced.
  HFONT AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool strikeout,
                bool shared = false);
  // The font registered under `id`, or the default font.
  HFONT FindFont(int id);
  // A registered font with exactly these properties, or null.
  HFONT FindFont(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool strikeout);
  // Records are measured on demand; unregistered ids and handles give the default font's record.
  FontData* FontInfo(int id);
  FontData* FontInfo(HFONT font);
  FontData* DefaultFontInfo();
  void RemoveAllFonts(bool shared = false);

  // Host set first, then the shared set; null if absent.
  ImageData* FindImage(const wchar_t* name);
  ImageData* FindImageOrLoad(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0, bool useHsl = false);
  // Loads and registers an image, replacing one of the same name; null on failure. With a
  // resource type, a name starting with a digit is the integer resource id it starts with.
  ImageData* AddImage(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0, bool useHsl = false,
                      bool shared = false);
  void RemoveAllImages(bool shared = false);

  void AddDefaultAttributes(const wchar_t* controlClass, const wchar_t* list, bool shared = false);
  // Host set first, then the shared set; null if none.
  const wchar_t* DefaultAttributes(const wchar_t* controlClass);
  void RemoveAllDefaultAttributes(bool shared = false);

  // Colours are 0xAARRGGBB.
  DWORD DefaultDisabledColor() const { return m_resources.disabledColor; }
  DWORD DefaultFontColor() const { return m_resources.fontColor; }
  DWORD DefaultLinkColor() const { return m_resources.linkColor; }
  DWORD DefaultLinkHoverColor() const { return m_resources.linkHoverColor; }
  DWORD DefaultSelectedColor() const { return m_resources.selectedColor; }
  void SetDefaultDisabledColor(DWORD color, bool shared = false);
  void SetDefaultFontColor(DWORD color, bool shared = false);
  void SetDefaultLinkColor(DWORD color, bool shared = false);
  void SetDefaultLinkHoverColor(DWORD color, bool shared = false);
  void SetDefaultSelectedColor(DWORD color, bool shared = false);

  // Directs every later registration of this host to the shared set.
  void SetUseSharedResources(bool use) { m_useSharedResources = use; }
  bool UsesSharedResources() const { return m_useSharedResources; }

  // ======== Window element attributes (PaintHostWindowAttributes.cpp) ========

  // Applies one attribute of the layout's Window element; unknown names become custom attributes.
  void SetWindowAttribute(const wchar_t* name, const wchar_t* value);
  // Keeps the first value of a name; false for empty texts or a name already kept.
  bool AddWindowCustomAttribute(const wchar_t* name, const wchar_t* value);
  const wchar_t* WindowCustomAttribute(const wchar_t* name);
  void RemoveAllWindowCustomAttributes();

  SIZE InitialSize() const { return m_initialSize; }
  RECT SizeBox() const { return m_sizeBox; }
  // A stored bottom of -1 becomes, once and for good, the window's current height.
  RECT CaptionRect();
  SIZE RoundCorner() const { return m_roundCorner; }
  SIZE MinTrackSize() const { return m_minTrackSize; }
  SIZE MaxTrackSize() const { return m_maxTrackSize; }
  bool ShowDirty() const { return m_showDirty; }
  bool NoActivate() const { return m_noActivate; }

  // ======== Layered rendering settings (PaintHostWindowAttributes.cpp) ========
  // What the Window attributes set; the layered paint uses it.

  // Per-pixel alpha mode; needs a window that is not a child window.
  void SetLayered(bool on);
  bool IsLayered() const { return m_layered; }
  bool IsLayeredChanged() const { return m_layeredChanged; }
  // Whole-window opacity through SetLayeredWindowAttributes; leaves per-pixel mode.
  void SetOpacity(BYTE opacity);
  // Constant opacity on top of per-pixel alpha (the same value "opacity" sets).
  void SetLayeredOpacity(BYTE opacity);
  BYTE LayeredOpacity() const { return m_opacity; }
  // Switches per-pixel mode on and loads the background image; an empty text loads none.
  void SetLayeredImage(const wchar_t* description);
  ImageDrawSpec& LayeredImage() { return m_layeredImage; }
  void SetLayeredPadding(const RECT& padding);
  RECT LayeredPadding() const { return m_layeredPadding; }
  RECT LayeredDirtyRect() const { return m_layeredDirty; }
  void SetShadowSize(int size);
  int ShadowSize() const { return m_shadowSize; }
  void SetShadowColor(DWORD color);
  DWORD ShadowColor() const { return m_shadowColor; }
  // -1 selects the automatic focus scale.
  void SetShadowFocusScale(float scale);
  float ShadowFocusScale() const { return m_shadowFocusScale; }
  bool IsShadowDirty() const { return m_shadowDirty; }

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
  friend struct PaintHostTestAccess;

  // ======== Construction and window binding ========
  static void InitProcessState();

  HWND m_window = nullptr;
  HDC m_paintDC = nullptr;  // GetDC of the window, released by the destructor
  CControlUI* m_root = nullptr;
  POINT m_lastMousePos = {-1, -1};
  CUIString m_name;

  static CUIPtrArray s_hosts;
  static HPEN s_dirtyFramePen;

  // ======== Resources ========
  HostResources& TargetSet(bool shared) { return shared || m_useSharedResources ? SharedResources() : m_resources; }
  void MeasureFont(FontData* font);
  FontData* Measured(FontData* font);
  void SetDefaultColor(DWORD HostResources::*field, DWORD color, bool shared);

  HostResources m_resources;
  bool m_useSharedResources = false;

  static CUIPtrArray s_plugins;
  static bool s_hslOn;
  static short s_hue;
  static short s_saturation;
  static short s_lightness;

  // ======== Window element attributes ========
  SIZE m_initialSize = {0, 0};
  RECT m_sizeBox = {0, 0, 0, 0};
  RECT m_captionRect = {0, 0, 0, 0};
  SIZE m_roundCorner = {0, 0};
  SIZE m_minTrackSize = {0, 0};
  SIZE m_maxTrackSize = {0, 0};
  bool m_showDirty = false;
  bool m_noActivate = false;
  CUIStringMap m_windowCustomAttributes;  // name -> owned CUIString*

  // ======== Layered rendering settings ========
  bool m_layered = false;
  bool m_layeredChanged = false;
  BYTE m_opacity = 255;
  ImageDrawSpec m_layeredImage;
  RECT m_layeredPadding = {0, 0, 0, 0};
  RECT m_layeredDirty = {0, 0, 0, 0};
  int m_shadowSize = 0;
  DWORD m_shadowColor = 0xFF000000;
  float m_shadowFocusScale = -1.0f;
  bool m_shadowDirty = false;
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

  // ======== Dispatch ========
  friend class CControlWatch;
  // Hooks of construction, Attach and destruction for the run-time state.
  void StartRuntime();
  void ResetRuntimeForAttach();
  void ShutDownRuntime();
  void ShutDownGdiplus();
  void RuntimeWindowChanged();
  bool PaintNow();
  // Lays the tree out when needed and sends "windowinit" once; `rootRect` is where the root
  // goes on a full layout (client coordinates). False when painting must stop here.
  bool UpdateLayoutForPaint(const RECT& rootRect);
  void PrintClient(HDC hdc, LPARAM flags);

  // ======== Layered painting (PaintHostLayered.cpp) ========
  // Per-pixel alpha: the tree is painted into a 32-bit DIB section, the painted pixels made
  // opaque, a shadow ring drawn around it and the frame handed over with UpdateLayeredWindow.
  bool PaintLayered();
  void FillLayeredBackground(const RECT& paintRect, int width, int height);
  void FixLayeredAlpha(const RECT& paintRect, int width, int height);
  void DrawShadowRing(int width, int height);
  // Native child windows are not in the layered frame unless printed into it.
  void PrintNativeWindows(const RECT& paintRect);
  // Deletes the back buffer and the layered background bitmap (both owned by the host).
  void ReleaseBackBuffers();
  // Into the back buffer, after the tree: the controls on the post-paint list, in list order.
  void PaintPostPaintControls(const RECT& paintRect);
  // The end of a completed paint; paints again when the paint itself left layout or focus to do.
  void FinishPaint(const PAINTSTRUCT& ps);
  void HandleClose();
  bool HandleSetCursor(WPARAM wParam, LPARAM lParam);
  bool HandleMouse(UINT msg, WPARAM wParam, LPARAM lParam);
  void ChangeHover(CControlUI* control, UIEvent& event);
  CControlUI* OwnControlAt(POINT point) const;
  // A button press: the window takes the focus unless noActivate; the control under the point
  // when it is one of this host's, else null.
  CControlUI* PressTarget(POINT point);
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
  DWORD* m_offscreenPixels = nullptr;  // memory of m_offscreenBitmap when it is a DIB section
  HDC m_backgroundDC = nullptr;        // the layered image drawn once at client size
  HBITMAP m_backgroundBitmap = nullptr;
  DWORD* m_backgroundPixels = nullptr;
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
