/*
 * Creates, binds and tears down a paint host. The first construction initialises common controls
 * and creates the shared dirty-frame pen; Attach resets runtime state, sets the name and, when the
 * window changes, swaps the cached window DC and registers the host in s_hosts, which the
 * destructor undoes. Invalidate gathers the client area into m_layeredDirty for layered windows
 * instead of asking Windows to repaint.
 */
#include "ui/core/PaintHost.h"

#include <commctrl.h>

// Stand-in for the construction, binding and window settings of the resource side, until
// that lands: only what the dispatch needs.

namespace SkinUI {

CUIPtrArray CPaintHost::s_hosts;
HPEN CPaintHost::s_dirtyFramePen = nullptr;

CPaintHost::CPaintHost() {
  if (s_dirtyFramePen == nullptr) {
    InitCommonControls();
    s_dirtyFramePen = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
  }
  StartRuntime();
}

CPaintHost::~CPaintHost() {
  ShutDownRuntime();
  // The DC is released only while its window still exists.
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  const int index = s_hosts.Find(this);
  if (index >= 0) {
    s_hosts.Remove(index);
  }
  ShutDownGdiplus();
}

void CPaintHost::Attach(HWND window, const wchar_t* name) {
  ResetRuntimeForAttach();
  m_name.Empty();
  if (name != nullptr) {
    m_name = name;
  }
  // The name is reset even when the window is unchanged; only the DC swap and registration are
  // skipped.
  if (window == m_window) {
    return;
  }
  if (m_paintDC != nullptr && IsWindow(m_window)) {
    ReleaseDC(m_window, m_paintDC);
  }
  m_window = window;
  m_paintDC = window != nullptr ? GetDC(window) : nullptr;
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

// Leaves the text unchanged.
void CPaintHost::ExpandLanguageTokens(CUIString&) {}

}  // namespace SkinUI
