#pragma once

// SkinUI window (ui/window): the paint host, which binds a control tree to a native window
// through the control contract (ControlUI.h) and knows no control class above it.

#include <windows.h>

#include <stddef.h>

#include "ui/base/UIArrays.h"
#include "ui/base/UIString.h"
#include "ui/base/UIStringMap.h"
#include "ui/markup/ResourceSettings.h"
#include "ui/render/HostResources.h"
#include "ui/render/ImageAttributeText.h"
#include "ui/render/RenderHost.h"
#include "ui/window/InputRouter.h"
#include "ui/window/NotifyQueue.h"
#include "ui/window/PaintSurface.h"
#include "ui/window/UIEvents.h"
#include "ui/window/UIListeners.h"
#include "ui/window/accessibility/AccessibleServer.h"

namespace SkinUI {

class CControlUI;
class CSkinArchive;
struct ImageData;

// The per-window manager of the framework: one instance is embedded in every framework window.
// It binds a control tree to the native window, turns the window's messages into control
// events and paints the tree. Its own state is the binding (window, DC, root, names), the
// resources registered for the window, the Window element's attributes, the listener and
// control lists and the progress of layout and painting; the rest it delegates to
// collaborators it owns, each with its own state:
//
//   CInputRouter   hover, pressed control, capture, focus, keyboard, tooltip  (InputRouter.h)
//   CPaintSurface  back buffers and their size, the layered update, the shadow (PaintSurface.h)
//   CNotifyQueue   notifications (now or queued), deferred deletion, timers    (NotifyQueue.h)
//   CAccessibleServer  the window and tree for screen readers (AccessibleServer.h)
//
// and, shared by every host, the process-wide CResourceSettings (ResourceSettings.h). It is
// what the renderer asks for fonts, images and colours (IRenderHostUI, RenderHost.h), and is
// never deleted through that interface (hence final). The sections below name the file of each
// group of operations.
class CPaintHost final : public IRenderHostUI {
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
  POINT MousePosition() const override { return m_input.MousePosition(); }
  const CUIString& Name() const { return m_name; }
  // Repaints the whole client area: in layered mode by growing the layered dirty rectangle.
  void Invalidate();
  // Normalises `rect` in place (no negative origin, no inverted edges) before using it.
  void Invalidate(RECT& rect);

  // Every host attached to a window.
  static const CUIPtrArray& Hosts();
  // Solid red pen, width 1, for the "showdirty" frames; made by the first host.
  static HPEN DirtyFramePen();

  // ======== Tree: root, names and searches (PaintHost.cpp) ========

  // Installs the root (the host owns it from now on) and initialises the tree.
  bool AttachRoot(CControlUI* root);
  // Binds a subtree to this host under `parent` (null: the control's own parent) and
  // registers its names.
  bool InitTree(CControlUI* control, CControlUI* parent);
  bool RenameControl(CControlUI* control, const wchar_t* newName);
  // Called by every control's destructor: drops every reference the host holds to it.
  void ForgetControl(CControlUI* control);
  // Detaches the subtree now and deletes it when the queue reaches WM_APP + 1; the host owns
  // it from here on.
  void ScheduleDelete(CControlUI* control);
  CControlUI* ControlAt(POINT point) const;
  CControlUI* ControlAt(CControlUI* parent, POINT point) const;
  CControlUI* ControlByName(const wchar_t* name);
  CControlUI* SubControlByName(CControlUI* parent, const wchar_t* name) const;
  CControlUI* SubControlByClass(CControlUI* parent, const wchar_t* className, int index);
  CUIPtrArray& SubControlsByClass(CControlUI* parent, const wchar_t* className);
  CUIPtrArray& FoundControls() { return m_foundControls; }

  // ======== Messages (PaintHostMessages.cpp) and painting (PaintHostPaint.cpp) ========

  // True when the message was handled; `result` is then its answer.
  bool ProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // True when the message is consumed for this host.
  bool PreProcessMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // True when the queued message must not be dispatched.
  static bool PreTranslate(const MSG* msg);
  static void RunMessageLoop();
  bool IsPainting() const { return m_painting; }
  // A layout pass is due before the next paint.
  void NeedUpdate() { m_updateNeeded = true; }
  bool IsUpdateNeeded() const { return m_updateNeeded; }

  // ======== Input: mouse, focus, keyboard, tooltips (CInputRouter) ========

  void CaptureMouse() { m_input.Capture(); }
  void ReleaseMouse() { m_input.Release(); }
  bool IsMouseCaptured() const { return m_input.IsCaptured(); }
  CControlUI* FocusedControl() const { return m_input.Focused(); }
  CControlUI* HoveredControl() const { return m_input.Hovered(); }
  CControlUI* PressedControl() const { return m_input.Pressed(); }
  void FocusControl(CControlUI* control, bool focusWindow = false) { m_input.FocusControl(control, focusWindow); }
  void FocusWhenReady(CControlUI* control) { m_input.FocusWhenReady(control); }
  bool FocusNextTabStop(bool forward) { return m_input.FocusNextTabStop(forward); }
  // The window's UI state shows focus cues: after keyboard use, until the next mouse press
  // (always, when the user's keyboard-cues setting is on).
  bool ShowsFocusCues() const { return m_input.ShowsFocusCues(); }
  HWND ToolTipWindow() const { return m_input.ToolTipWindow(); }
  // Controls that hear MouseLeave whenever the hovered control changes.
  void AddLeaveListener(CControlUI* control) { m_input.AddLeaveListener(control); }
  void RemoveLeaveListener(CControlUI* control) { m_input.RemoveLeaveListener(control); }

  // ======== Notifications, deferred deletion and timers (CNotifyQueue) ========

  bool AddNotifyListener(INotifyUI* listener) { return m_queue.AddListener(listener); }
  bool RemoveNotifyListener(INotifyUI* listener) { return m_queue.RemoveListener(listener); }
  void Notify(NotifyEvent& event, bool async = false, bool allowRepeat = true);
  void Notify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false,
              bool allowRepeat = true);
  void SetUseVirtualWindow(bool use) { m_queue.SetUseVirtualWindow(use); }
  bool StartTimer(CControlUI* control, int timerId, UINT elapseMs) {
    return m_queue.StartTimer(control, timerId, elapseMs);
  }
  bool StopTimer(CControlUI* control, int timerId) { return m_queue.StopTimer(control, timerId); }
  void StopTimers(CControlUI* control) { m_queue.StopTimers(control); }
  void StopAllTimers() { m_queue.StopAllTimers(); }

  // ======== Accessibility (CAccessibleServer) ========

  // WinEvent `event` (EVENT_OBJECT_*) for `control`, null for the client area.
  void RaiseAccessibleEvent(DWORD event, CControlUI* control) { m_access.Raise(event, control); }

  // ======== Display scale (PaintHostDpi.cpp) ========
  // The host owns its window's DPI (GetDpiForWindow where the system has it, else the DC's
  // LOGPIXELSX) and turns layout units into its pixels: controls at SetItemRect, the Window
  // attributes where they meet the window, fonts per DPI, images per DPI. WM_DPICHANGED sets
  // a new one.

  UINT Dpi() const override { return m_dpi; }
  int ToPixels(int value) const { return ScaleToDpi(value, m_dpi); }
  RECT ToPixels(const RECT& rect) const { return ScaleToDpi(rect, m_dpi); }
  SIZE ToPixels(const SIZE& size) const { return ScaleToDpi(size, m_dpi); }
  ImageData* ImageAtDpi(const wchar_t* name, ImageData* image) override;

  // ======== Message filters and control lists (PaintHostLists.cpp) ========

  bool AddPreFilter(IMessageFilterUI* filter);
  bool RemovePreFilter(IMessageFilterUI* filter);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  bool AddAcceleratorTranslator(ITranslateAccelerator* translator);
  bool RemoveAcceleratorTranslator(ITranslateAccelerator* translator);
  bool TranslateAccelerators(const MSG* msg);

  // Controls painted after the tree, in list order.
  bool AddPostPaint(CControlUI* control);
  bool RemovePostPaint(CControlUI* control);
  bool InsertPostPaint(CControlUI* control, int index);
  int PostPaintCount() const { return m_postPaint.GetSize(); }
  // Native child windows that controls own.
  bool AddNativeWindow(CControlUI* control, HWND window);
  bool RemoveNativeWindow(HWND window);
  RECT NativeWindowRect(HWND window) const;
  int NativeWindowCount() const { return m_nativeWindows.GetSize(); }
  HWND NativeWindowAt(int index) const { return static_cast<HWND>(m_nativeWindows.GetAt(index)); }
  CControlUI* NativeWindowControlAt(int index) const { return static_cast<CControlUI*>(m_nativeControls.GetAt(index)); }

  bool AddOptionGroup(const wchar_t* group, CControlUI* control);
  CUIPtrArray* OptionGroup(const wchar_t* group);
  void RemoveOptionGroup(const wchar_t* group, CControlUI* control);
  void RemoveAllOptionGroups();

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
                bool shared = false) override;
  // The font registered under `id`, or the default font.
  HFONT FindFont(int id);
  // A registered font with exactly these properties, or null.
  HFONT FindFont(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool strikeout) override;
  // Records are measured on demand; unregistered ids and handles give the default font's record.
  FontData* FontInfo(int id) override;
  FontData* FontInfo(HFONT font) override;
  FontData* DefaultFontInfo();
  void RemoveAllFonts(bool shared = false);

  // Host set first, then the shared set; null if absent.
  ImageData* FindImage(const wchar_t* name);
  ImageData* FindImageOrLoad(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0,
                             bool useHsl = false) override;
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
  DWORD DefaultLinkColor() const override { return m_resources.linkColor; }
  DWORD DefaultLinkHoverColor() const override { return m_resources.linkHoverColor; }
  DWORD DefaultSelectedColor() const override { return m_resources.selectedColor; }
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

  // ---- Layered rendering settings (kept by the CPaintSurface) ----

  // Per-pixel alpha mode; needs a window that is not a child window.
  void SetLayered(bool on);
  bool IsLayered() const { return m_surface.IsLayered(); }
  bool IsLayeredChanged() const { return m_surface.IsLayeredChanged(); }
  // Whole-window opacity through SetLayeredWindowAttributes; leaves per-pixel mode.
  void SetOpacity(BYTE opacity);
  // Constant opacity on top of per-pixel alpha (the same value "opacity" sets).
  void SetLayeredOpacity(BYTE opacity);
  BYTE LayeredOpacity() const { return m_surface.Opacity(); }
  // Switches per-pixel mode on and loads the background image; an empty text loads none.
  void SetLayeredImage(const wchar_t* description);
  ImageDrawSpec& LayeredImage() { return m_surface.BackgroundImage(); }
  void SetLayeredPadding(const RECT& padding) { m_surface.SetOpaqueInset(padding); }
  RECT LayeredPadding() const { return m_surface.OpaqueInset(); }
  RECT LayeredDirtyRect() const { return m_surface.DirtyRect(); }
  void SetShadowSize(int size);
  int ShadowSize() const { return m_surface.ShadowSize(); }
  void SetShadowColor(DWORD color);
  DWORD ShadowColor() const { return m_surface.ShadowColor(); }
  // -1 selects the automatic focus scale.
  void SetShadowFocusScale(float scale);
  float ShadowFocusScale() const { return m_surface.ShadowFocusScale(); }
  bool IsShadowDirty() const { return m_surface.IsShadowDirty(); }

  // ======== Process-wide resource settings (CResourceSettings) ========
  // Where layouts and images come from: the module, a folder for loose files, and optionally
  // the skin archive read instead of files. Set up once at start-up on the UI thread.

  static void SetModuleInstance(HINSTANCE instance) { Settings().SetModuleInstance(instance); }
  static HINSTANCE ModuleInstance() { return Settings().ModuleInstance(); }
  static void SetResourceInstance(HINSTANCE instance) { Settings().SetResourceInstance(instance); }
  // The resource instance, or the module instance while none is set.
  static HINSTANCE ResourceInstance() { return Settings().ResourceInstance(); }
  // Stored with a trailing backslash unless empty or already ending in a backslash or slash.
  static void SetResourceFolder(const wchar_t* path) { Settings().SetResourceFolder(path); }
  static const CUIString& ResourceFolder() { return Settings().ResourceFolder(); }
  // Selects the archive held in `data` (name "membuffer"); the memory must stay valid for the
  // rest of the run. Once "membuffer" is selected, later calls only replace the password.
  static void SetResourceArchiveData(const void* data, size_t size, const char* password = nullptr) {
    Settings().SetResourceArchiveData(data, size, password);
  }
  // Selects the archive file `name` below the resource folder.
  static void SetResourceArchive(const wchar_t* name, bool cached = true, const char* password = nullptr) {
    Settings().SetResourceArchive(name, cached, password);
  }
  static const CUIString& ResourceArchiveName() { return Settings().ResourceArchiveName(); }
  // The stored password (at most 64 characters), or null when there is none.
  static const char* ResourceArchivePassword() { return Settings().ResourceArchivePassword(); }
  static bool IsResourceArchiveCached() { return Settings().IsResourceArchiveCached(); }
  // The archive kept open while caching is on, or null. Owned by the settings.
  static CSkinArchive* CachedResourceArchive() { return Settings().CachedResourceArchive(); }
  // Closes the open archive (caching on only).
  static void ReleaseResourceArchive() { Settings().ReleaseResourceArchive(); }

  static const wchar_t* const kMemoryArchiveName;

  static const UINT kAsyncMessage = CNotifyQueue::kMessage;
  static const UINT kLayeredTimerId = CPaintSurface::kRepaintTimerId;

private:
  friend struct PaintHostTestAccess;
  friend class CControlWatch;

  static CResourceSettings& Settings() { return CResourceSettings::Process(); }
  static void InitProcessState();

  // ---- Tree (PaintHost.cpp) ----
  void ResetTreeLists();
  void ShutDownTree();

  // ---- Messages (PaintHostMessages.cpp) ----
  bool RunMessageFilters(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool AnswerLayeredNonClient(UINT msg, WPARAM wParam, LRESULT& result);
  bool HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void HandleSize(WPARAM wParam, LPARAM lParam);
  void HandleTimer(WPARAM wParam, LPARAM lParam);
  void LimitTrackSize(MINMAXINFO* info) const;
  LRESULT ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam);

  // ---- Painting (PaintHostPaint.cpp) ----
  bool PaintNow();
  bool PaintOpaque();
  bool PaintLayered();
  // Lays the tree out when needed and sends "windowinit" once; `rootRect` is where the root
  // goes on a full layout (client coordinates). False when painting must stop here.
  bool UpdateLayoutForPaint(const RECT& rootRect);
  void LayOutPendingControls();
  void PrintClient(HDC hdc, LPARAM flags);
  // Native child windows are not in the layered frame unless printed into it.
  // Returns `paintRect` grown by what was printed: the print reaches the screen with the paint.
  RECT PrintNativeWindows(const RECT& paintRect);
  // Into the back buffer, after the tree: the controls on the post-paint list, in list order.
  void PaintPostPaintControls(const RECT& paintRect);
  void DrawDirtyFrame(const RECT& paintRect);
  // The end of a completed paint; paints again when the paint itself left layout or focus to do.
  void FinishPaint(const PAINTSTRUCT& ps);

  // ---- Display scale (PaintHostDpi.cpp) ----
  UINT ReadWindowDpi() const;
  // Fonts, images, layout, buffers and shadow for `dpi`; then the window to `suggested`.
  void ChangeDpi(UINT dpi, const RECT* suggested);
  // The record drawn with at the host's DPI: `font` itself at 96, else a copy of it made at the
  // DPI's size; measured either way.
  FontData* AtDpi(FontData* font);
  void ReleaseDpiFonts();
  void ReleaseDpiImages();

  // ---- Resources (PaintHostResources.cpp) ----
  HostResources& TargetSet(bool shared) { return shared || m_useSharedResources ? SharedResources() : m_resources; }
  void MeasureFont(FontData* font);
  FontData* Measured(FontData* font);
  void SetDefaultColor(DWORD HostResources::*field, DWORD color, bool shared);

  // ---- Binding ----
  HWND m_window = nullptr;
  HDC m_paintDC = nullptr;  // GetDC of the window, released by the destructor
  CControlUI* m_root = nullptr;
  CUIString m_name;
  ULONG_PTR m_gdiplusToken = 0;

  static CUIPtrArray s_hosts;
  static HPEN s_dirtyFramePen;

  // ---- Collaborators ----
  CInputRouter m_input;
  CPaintSurface m_surface;
  CNotifyQueue m_queue;
  CAccessibleServer m_access;

  // ---- Tree ----
  CUIStringMap m_nameMap;  // name -> control, not owned
  CUIPtrArray m_foundControls;
  CUIPtrArray m_watches;  // CControlWatch* of deliveries in progress

  // ---- Layout and painting ----
  bool m_updateNeeded = false;
  bool m_windowInitPending = true;
  bool m_painting = false;

  // ---- Message filters and control lists (none owned) ----
  CUIPtrArray m_preFilters;
  CUIPtrArray m_messageFilters;
  CUIPtrArray m_translators;
  CUIPtrArray m_postPaint;
  CUIPtrArray m_nativeWindows;
  CUIPtrArray m_nativeControls;
  CUIStringMap m_optionGroups;  // group -> owned CUIPtrArray*

  // ---- Resources ----
  HostResources m_resources;
  bool m_useSharedResources = false;

  static CUIPtrArray s_plugins;
  static bool s_hslOn;
  static short s_hue;
  static short s_saturation;
  static short s_lightness;

  // ---- Display scale ----
  UINT m_dpi = kLogicalDpi;
  CUIPtrArray m_dpiFonts;   // FontData* made at m_dpi, owned
  CUIStringMap m_dpiImages;  // image name -> DpiImage* (PaintHostDpi.cpp), owned

  // ---- Window element attributes ----
  SIZE m_initialSize = {0, 0};
  RECT m_sizeBox = {0, 0, 0, 0};
  RECT m_captionRect = {0, 0, 0, 0};
  SIZE m_roundCorner = {0, 0};
  SIZE m_minTrackSize = {0, 0};
  SIZE m_maxTrackSize = {0, 0};
  bool m_showDirty = false;
  bool m_noActivate = false;
  CUIStringMap m_windowCustomAttributes;  // name -> owned CUIString*
};

}  // namespace SkinUI
