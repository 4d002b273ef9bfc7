/*
 * Sets up process-wide state when the first host is built, copies the shared default colours into
 * each new host, binds a host to a window and its DC, and tears it down. s_hosts lists the hosts
 * attached to a window: a host joins on Attach and leaves in its destructor. The destructor shuts
 * the run-time state down before freeing resources, and releases the DC only while the window
 * still exists.
 */
#include "ui/core/PaintHost.h"

#include <commctrl.h>

#include "ui/core/SystemLibrary.h"

namespace SkinUI {

CUIPtrArray CPaintHost::s_hosts;
HPEN CPaintHost::s_dirtyFramePen = nullptr;

void CPaintHost::InitProcessState() {
  // A non-null pen marks the process state as set up, so later hosts skip all of it, including a
  // retry of a failed font.
  if (s_dirtyFramePen != nullptr) {
    return;
  }
  InitCommonControls();
  // Kept loaded for the run: the renderer looks AlphaBlend and GradientFill up in it.
  LoadSystemLibrary(L"msimg32.dll");
  s_dirtyFramePen = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));

  HostResources& shared = SharedResources();
  // A default face already set means the shared set was configured earlier; its colours and font
  // are then left as they are.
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
  HFONT font = CreateFontIndirectW(&logFont);
  // On failure the shared colours stay set but no default font is recorded.
  if (font == nullptr) {
    return;
  }
  shared.defaultFont.font = font;
  shared.defaultFont.faceName = logFont.lfFaceName;
  // Negating lfHeight turns a negative character-height value into a positive size.
  shared.defaultFont.size = -logFont.lfHeight;
  shared.defaultFont.bold = logFont.lfWeight >= FW_BOLD;
  shared.defaultFont.underline = logFont.lfUnderline == 1;
  shared.defaultFont.italic = logFont.lfItalic == 1;
  shared.defaultFont.strikeout = logFont.lfStrikeOut == 1;
}

CPaintHost::CPaintHost() {
  InitProcessState();
  const HostResources& shared = SharedResources();
  // Only colours are copied; fonts and images stay in the shared set and are found through
  // lookups.
  m_resources.disabledColor = shared.disabledColor;
  m_resources.fontColor = shared.fontColor;
  m_resources.linkColor = shared.linkColor;
  m_resources.linkHoverColor = shared.linkHoverColor;
  m_resources.selectedColor = shared.selectedColor;
  StartRuntime();
}

CPaintHost::~CPaintHost() {
  // The tree, queued work and timers go first: controls still reach the host while deleted.
  ShutDownRuntime();
  m_resources.RemoveAllFonts();
  m_resources.RemoveAllImages();
  m_resources.RemoveAllDefaultAttributes();
  m_resources.ResetDefaultFont();
  RemoveAllWindowCustomAttributes();
  const int index = s_hosts.Find(this);
  if (index >= 0) {
    s_hosts.Remove(index);
  }
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  ShutDownGdiplus();
}

void CPaintHost::Attach(HWND window, const wchar_t* name) {
  // Resources and attributes are emptied even when the same window is attached again, which then
  // only renames the host.
  ResetRuntimeForAttach();
  m_resources.RemoveAllFonts();
  m_resources.RemoveAllImages();
  m_resources.RemoveAllDefaultAttributes();
  RemoveAllWindowCustomAttributes();
  m_name.Empty();
  if (name != nullptr) {
    m_name = name;
  }
  if (window == m_window) {
    return;
  }
  // The old DC is released only while its window is still valid.
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  m_window = window;
  m_paintDC = window != nullptr ? GetDC(window) : nullptr;
  // Find guards against listing the same host twice across repeated Attach calls.
  if (s_hosts.Find(this) < 0) {
    s_hosts.Add(this);
  }
  RuntimeWindowChanged();
}

void CPaintHost::Invalidate() {
  if (m_window == nullptr) {
    return;
  }
  if (m_layered) {
    RECT client;
    GetClientRect(m_window, &client);
    // In layered mode no WM_PAINT is requested; the client area is only merged into m_layeredDirty
    // for the layered paint.
    UnionRect(&m_layeredDirty, &m_layeredDirty, &client);
  } else {
    InvalidateRect(m_window, nullptr, FALSE);
  }
}

const CUIPtrArray& CPaintHost::Hosts() {
  return s_hosts;
}

HPEN CPaintHost::DirtyFramePen() {
  return s_dirtyFramePen;
}

}  // namespace SkinUI
