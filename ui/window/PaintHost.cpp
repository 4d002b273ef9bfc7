// Construction, window binding, notifications and the tree: root, names and searches.
#include "ui/window/PaintHost.h"

#include <commctrl.h>
// gdiplus.h needs objidl.h, which WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include "ui/window/ControlUI.h"
#include "ui/window/ControlWatch.h"

#include "ui/base/SystemLibrary.h"

namespace SkinUI {

// Every host that has been attached to a window; Attach adds it once and the destructor removes
// it.
CUIPtrArray CPaintHost::s_hosts;
HPEN CPaintHost::s_dirtyFramePen = nullptr;
const wchar_t* const CPaintHost::kMemoryArchiveName = CResourceSettings::kMemoryArchiveName;

namespace {

// Bucket count for the name map, applied on construction, on each Attach and on every tree reset.
const int kNameBuckets = 83;

// A FindControl visitor that maps each named control of the subtree; returning null lets the
// search go on through every control.
CControlUI* RegisterName(CControlUI* control, void* data) {
  const CUIString name = control->GetName();
  if (!name.IsEmpty()) {
    static_cast<CUIStringMap*>(data)->Set(name, control);
  }
  return nullptr;
}

// Matches on the control's pixel rectangle; the flags ControlAt passes decide which controls are
// visited and in what order.
CControlUI* HitTest(CControlUI* control, void* data) {
  const POINT* point = static_cast<const POINT*>(data);
  const RECT rect = control->PixelRect();
  return PtInRect(&rect, *point) ? control : nullptr;
}

CControlUI* MatchNameNoCase(CControlUI* control, void* data) {
  const CUIString name = control->GetName();
  return !name.IsEmpty() && name.CompareNoCase(static_cast<const wchar_t*>(data)) == 0 ? control : nullptr;
}

struct ClassSearch {
  const wchar_t* className;
  CUIPtrArray* found;
  bool stopWhenFull;
};

// With stopWhenFull, `found` holds index + 1 slots: each match fills the first empty slot, and the
// match that fills the last slot is returned, ending the search. For index 2, slots 0 and 1 take
// the first two matches and the third is the result. Without stopWhenFull, every match is
// appended. "*" matches any control, even one without a class.
CControlUI* MatchClass(CControlUI* control, void* data) {
  ClassSearch* search = static_cast<ClassSearch*>(data);
  const wchar_t* controlClass = control->ControlClass();
  const bool any = wcscmp(search->className, L"*") == 0;
  if (!any && (controlClass == nullptr || wcscmp(controlClass, search->className) != 0)) {
    return nullptr;
  }
  if (!search->stopWhenFull) {
    search->found->Add(control);
    return nullptr;
  }
  const int size = search->found->GetSize();
  for (int i = 0; i < size; ++i) {
    if (search->found->GetAt(i) == nullptr) {
      search->found->SetAt(i, control);
      return i == size - 1 ? control : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// ---- Construction and window binding ----

void CPaintHost::InitProcessState() {
  // The dirty-frame pen doubles as the once-per-process marker; if CreatePen failed, the next host
  // runs this setup again.
  if (s_dirtyFramePen != nullptr) {
    return;
  }
  InitCommonControls();
  // The manifest declares per-monitor awareness; a process started without it (a host in
  // another program, a test) asks here. Systems before Windows 10 1703, and Wine, say no:
  // the window then keeps the DPI it was created at.
  typedef BOOL(WINAPI * SetAwarenessProc)(HANDLE);
  // Looked up at run time so the program still loads where user32 lacks the export.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  SetAwarenessProc setAwareness =
      user32 != nullptr ? reinterpret_cast<SetAwarenessProc>(
                                reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                        : nullptr;
  if (setAwareness != nullptr) {
    setAwareness(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));  // per-monitor v2
  }
  // Kept loaded for the run: the renderer looks AlphaBlend and GradientFill up in it.
  LoadSystemLibrary(L"msimg32.dll");
  s_dirtyFramePen = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));

  HostResources& shared = SharedResources();
  // Once a default font is set, the shared colors and font are left as they are.
  if (!shared.defaultFont.faceName.IsEmpty()) {
    return;
  }
  shared.disabledColor = 0xFFA7A6AA;
  shared.fontColor = 0xFF000000;
  shared.linkColor = 0xFF0000FF;
  shared.linkHoverColor = 0xFFD3215F;
  shared.selectedColor = 0xFFBAE4FF;
  LOGFONTW logFont = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
  logFont.lfCharSet = DEFAULT_CHARSET;
  // The stock font comes at the system's DPI; the record is kept in layout units.
  HDC screen = GetDC(nullptr);
  // A failed GetDC leaves the font height unscaled.
  const int systemDpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) {
    ReleaseDC(nullptr, screen);
  }
  if (systemDpi > 0) {
    logFont.lfHeight = ScaleFromDpi(logFont.lfHeight, static_cast<UINT>(systemDpi));
  }
  HFONT font = CreateFontIndirectW(&logFont);
  if (font == nullptr) {
    return;
  }
  shared.defaultFont.font = font;
  shared.defaultFont.faceName = logFont.lfFaceName;
  // A negative lfHeight gives the character height, so the size comes out positive: an lfHeight of
  // -11 gives size 11.
  shared.defaultFont.size = -logFont.lfHeight;
  shared.defaultFont.bold = logFont.lfWeight >= FW_BOLD;
  shared.defaultFont.underline = logFont.lfUnderline == 1;
  shared.defaultFont.italic = logFont.lfItalic == 1;
  shared.defaultFont.strikeout = logFont.lfStrikeOut == 1;
}

CPaintHost::CPaintHost() : m_input(*this), m_queue(*this), m_access(*this) {
  InitProcessState();
  const HostResources& shared = SharedResources();
  // Each host starts from the shared colors, copied value by value into its own resources.
  m_resources.disabledColor = shared.disabledColor;
  m_resources.fontColor = shared.fontColor;
  m_resources.linkColor = shared.linkColor;
  m_resources.linkHoverColor = shared.linkHoverColor;
  m_resources.selectedColor = shared.selectedColor;
  m_nameMap.Resize(kNameBuckets);
  Gdiplus::GdiplusStartupInput input;
  // Each host starts GDI+ under its own token; the destructor shuts that instance down.
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

CPaintHost::~CPaintHost() {
  // The tree, queued work and timers go first: controls still reach the host while deleted.
  ShutDownTree();
  m_input.DestroyToolTip();
  m_surface.ReleaseBuffers();
  ReleaseDpiFonts();
  ReleaseDpiImages();
  m_resources.RemoveAllFonts();
  m_resources.RemoveAllImages();
  m_resources.RemoveAllDefaultAttributes();
  m_resources.ResetDefaultFont();
  RemoveAllWindowCustomAttributes();
  RemoveFirst(s_hosts, this);
  // The DC taken in Attach is released only while its window still exists.
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  if (m_gdiplusToken != 0) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
}

void CPaintHost::Attach(HWND window, const wchar_t* name) {
  // Per-window resources are cleared even when the same window is attached again; the early return
  // below then keeps the DC and all window state.
  m_nameMap.Resize(kNameBuckets);
  RemoveAllOptionGroups();
  m_queue.StopAllTimers();
  m_resources.RemoveAllFonts();
  m_resources.RemoveAllImages();
  m_resources.RemoveAllDefaultAttributes();
  RemoveAllWindowCustomAttributes();
  ReleaseDpiFonts();
  ReleaseDpiImages();
  m_name.Empty();
  if (name != nullptr) {
    m_name = name;
  }
  if (window == m_window) {
    return;
  }
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  m_window = window;
  // One DC from GetDC is held for the window, released on the next Attach or in the destructor.
  m_paintDC = window != nullptr ? GetDC(window) : nullptr;
  if (s_hosts.Find(this) < 0) {
    s_hosts.Add(this);
  }
  // Whatever was posted to, captured by or drawn for the previous window is gone with it.
  m_input.WindowChanged();
  m_input.InitializeUiState();
  m_surface.Bind(m_window, m_paintDC);
  m_queue.WindowChanged();
  m_dpi = ReadWindowDpi();
  m_surface.SetDpi(m_dpi);
}

void CPaintHost::Invalidate() {
  if (m_window == nullptr) {
    return;
  }
  // A layered surface collects dirty rectangles itself instead of invalidating the window.
  if (m_surface.IsLayered()) {
    RECT client;
    GetClientRect(m_window, &client);
    m_surface.AddDirty(client);
  } else {
    InvalidateRect(m_window, nullptr, FALSE);
  }
}

void CPaintHost::Invalidate(RECT& rect) {
  // The caller's rectangle is clamped in place: {-5, 10, -8, 20} becomes {0, 10, 0, 20}, which is
  // empty, so the call returns below.
  if (rect.left < 0) rect.left = 0;
  if (rect.top < 0) rect.top = 0;
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  // Controls not laid out yet have empty rectangles; a system call for nothing costs ~100 us
  // under Wine and dominated the building of large layouts.
  if (m_window == nullptr || rect.right == rect.left || rect.bottom == rect.top) {
    return;
  }
  if (m_surface.IsLayered()) {
    m_surface.AddDirty(rect);
  } else {
    InvalidateRect(m_window, &rect, FALSE);
  }
}

const CUIPtrArray& CPaintHost::Hosts() {
  return s_hosts;
}

HPEN CPaintHost::DirtyFramePen() {
  return s_dirtyFramePen;
}

// ---- Notifications ----

void CPaintHost::Notify(NotifyEvent& event, bool async, bool allowRepeat) {
  m_queue.Notify(event, async, allowRepeat);
}

void CPaintHost::Notify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam, bool async,
                        bool allowRepeat) {
  // The queue fills in the time, the mouse position and the virtual window.
  NotifyEvent event;
  event.type = type;
  event.sender = sender;
  event.wParam = wParam;
  event.lParam = lParam;
  m_queue.Notify(event, async, allowRepeat);
}

// ---- Tree ----

void CPaintHost::ResetTreeLists() {
  // Scheduled controls are deleted now rather than at the next kMessage; queued notifications are
  // dropped undelivered.
  m_queue.DeleteScheduled();
  m_queue.DiscardQueued();
  m_nameMap.Resize(kNameBuckets);
}

void CPaintHost::ShutDownTree() {
  ResetTreeLists();
  if (m_root != nullptr) {
    // m_root is cleared before the deletion, so host calls made while the tree is deleted find no
    // root.
    CControlUI* root = m_root;
    m_root = nullptr;
    root->DeleteSelf();
  }
  RemoveAllOptionGroups();
  m_queue.StopAllTimers();
}

bool CPaintHost::AttachRoot(CControlUI* root) {
  m_input.ResetForNewRoot();
  if (m_root != nullptr) {
    ResetTreeLists();
    // The old tree's lists are emptied before the new root is taken.
    m_postPaint.Empty();
    m_nativeWindows.Empty();
    m_nativeControls.Empty();
    // A different old root is detached and deleted at the next kMessage, not here; attaching the
    // same root again keeps it.
    if (m_root != root) {
      ScheduleDelete(m_root);
    }
  }
  m_root = root;
  // Marks the host for an update, window initialization and a tab-stop search on the new tree.
  m_updateNeeded = true;
  m_windowInitPending = true;
  m_input.SetFocusPending(true);
  return InitTree(root, nullptr);
}

bool CPaintHost::InitTree(CControlUI* control, CControlUI* parent) {
  if (control == nullptr) {
    return false;
  }
  // Without an explicit parent the control keeps its current one; the whole subtree is then
  // registered by name.
  control->AttachHost(this, parent != nullptr ? parent : control->Parent(), true);
  control->FindControl(RegisterName, &m_nameMap, 0);
  return true;
}

bool CPaintHost::RenameControl(CControlUI* control, const wchar_t* newName) {
  // Only a control of this host can be renamed, and only to a non-empty name.
  if (control == nullptr || control->Host() != this || newName == nullptr || newName[0] == L'\0') {
    return false;
  }
  const CUIString current = control->GetName();
  // Renaming to the current name succeeds without touching the map; a name another control holds
  // makes it fail.
  if (current == newName) {
    return true;
  }
  if (ControlByName(newName) != nullptr) {
    return false;
  }
  // The old entry is removed only when it maps to this control, so another control registered
  // under the same name keeps its entry.
  if (m_nameMap.Find(current, false) == control) {
    m_nameMap.Remove(current);
  }
  if (!m_nameMap.Insert(newName, control)) {
    return false;
  }
  control->SetName(newName);
  return true;
}

void CPaintHost::ForgetControl(CControlUI* control) {
  if (control == nullptr) {
    return;
  }
  m_input.Forget(control);
  if (m_root == control) m_root = nullptr;
  m_queue.Forget(control);
  const CUIString name = control->GetName();
  if (!name.IsEmpty() && ControlByName(name) == control) {
    m_nameMap.Remove(name);
  }
  // A control destroyed by other means than DeleteSelf must not stay in any list either.
  RemoveFirst(m_postPaint, control);
  // m_nativeControls and m_nativeWindows are parallel, so the same index is removed from both;
  // backwards, because Remove shifts the rest.
  for (int i = m_nativeControls.GetSize() - 1; i >= 0; --i) {
    if (m_nativeControls.GetAt(i) == control) {
      m_nativeControls.Remove(i);
      m_nativeWindows.Remove(i);
    }
  }
  // Every live watch drops the control, so a watch of it reads back null.
  for (int i = 0; i < m_watches.GetSize(); ++i) {
    static_cast<CControlWatch*>(m_watches.GetAt(i))->Forget(control);
  }
}

void CPaintHost::ScheduleDelete(CControlUI* control) {
  // A control already scheduled is ignored, so it is never queued twice.
  if (control == nullptr || m_queue.IsScheduled(control)) {
    return;
  }
  // Detached from this host before queuing; the queue takes ownership and deletes it at the next
  // kMessage.
  control->AttachHost(this, nullptr, false);
  if (m_root == control) {
    m_root = nullptr;
  }
  m_queue.ScheduleDeletion(control);
}

CControlUI* CPaintHost::ControlAt(POINT point) const {
  return ControlAt(nullptr, point);
}

CControlUI* CPaintHost::ControlAt(CControlUI* parent, POINT point) const {
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start == nullptr) {
    return nullptr;
  }
  // The topmost visible, hit-testable control wins; with neither parent nor root, the result is
  // null.
  return start->FindControl(HitTest, &point, FindVisible | FindHitTest | FindTopFirst);
}

CControlUI* CPaintHost::ControlByName(const wchar_t* name) {
  if (name == nullptr) {
    return nullptr;
  }
  return static_cast<CControlUI*>(m_nameMap.Find(name));
}

CControlUI* CPaintHost::SubControlByName(CControlUI* parent, const wchar_t* name) const {
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start == nullptr || name == nullptr) {
    return nullptr;
  }
  // Walks the tree with a case-insensitive match instead of using the name map.
  return start->FindControl(MatchNameNoCase, const_cast<wchar_t*>(name), 0);
}

CControlUI* CPaintHost::SubControlByClass(CControlUI* parent, const wchar_t* className, int index) {
  CControlUI* start = parent != nullptr ? parent : m_root;
  // index is zero-based: it asks for the (index+1)-th match in search order; a failed Resize
  // returns null.
  if (start == nullptr || className == nullptr || index < 0 || !m_foundControls.Resize(index + 1)) {
    return nullptr;
  }
  ClassSearch search = {className, &m_foundControls, true};
  return start->FindControl(MatchClass, &search, 0);
}

CUIPtrArray& CPaintHost::SubControlsByClass(CControlUI* parent, const wchar_t* className) {
  // The result is the host's shared array, overwritten by the next class search.
  m_foundControls.Empty();
  CControlUI* start = parent != nullptr ? parent : m_root;
  if (start != nullptr && className != nullptr) {
    ClassSearch search = {className, &m_foundControls, false};
    start->FindControl(MatchClass, &search, 0);
  }
  return m_foundControls;
}

}  // namespace SkinUI
