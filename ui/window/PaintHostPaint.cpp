// Painting: layout before the paint, the tree into the surface's back buffer, the post-paint
// controls and native windows, and the frame to the window (CPaintSurface does the buffers).
#include "ui/window/PaintHost.h"

#include "ui/window/ControlUI.h"

namespace SkinUI {

namespace {

CControlUI* CollectPendingLayout(CControlUI* control, void* data) {
  if (!control->IsLayoutPending()) {
    return nullptr;
  }
  static_cast<CUIPtrArray*>(data)->Add(control);
  return control;
}

RECT ClientRect(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return client;
}

}  // namespace

bool CPaintHost::PaintNow() {
  if (m_root == nullptr) {
    PAINTSTRUCT ps;
    BeginPaint(m_window, &ps);
    EndPaint(m_window, &ps);
    return true;
  }
  return m_surface.IsLayered() ? PaintLayered() : PaintOpaque();
}

bool CPaintHost::PaintOpaque() {
  const RECT client = ClientRect(m_window);
  RECT paintRect;
  if (!GetUpdateRect(m_window, &paintRect, FALSE)) {
    return true;
  }
  if (!UpdateLayoutForPaint(client)) {
    return true;
  }
  m_surface.PrepareOpaque(client.right - client.left, client.bottom - client.top);
  PAINTSTRUCT ps;
  BeginPaint(m_window, &ps);
  m_root->Paint(m_surface.BeginFrame(), paintRect, nullptr);
  PaintPostPaintControls(paintRect);
  m_surface.PresentOpaque(paintRect);
  if (m_showDirty) {
    DrawDirtyFrame(paintRect);
  }
  FinishPaint(ps);
  return true;
}

bool CPaintHost::PaintLayered() {
  const RECT client = ClientRect(m_window);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  PAINTSTRUCT ps;

  // Pass 1: the paint rectangle is the dirty one, kept off the shadow ring.
  RECT paintRect;
  if (!m_surface.TakeDirty(client, &paintRect)) {
    BeginPaint(m_window, &ps);
    EndPaint(m_window, &ps);
    return true;
  }

  // Pass 2: layout inside the ring, "windowinit" on the first one.
  RECT content = client;
  const int ring = m_surface.ShadowRing();
  InflateRect(&content, -ring, -ring);
  if (!UpdateLayoutForPaint(content)) {
    return true;
  }

  // Pass 3: the back buffer, a 32-bit DIB section, with the background under the paint.
  const bool ready = m_surface.PrepareLayered(width, height);
  BeginPaint(m_window, &ps);
  if (!ready) {
    EndPaint(m_window, &ps);
    m_painting = false;
    return true;
  }
  m_surface.FillLayeredBackground(this, paintRect, width, height);

  // Pass 4: the tree, native child windows and the post-paint controls.
  m_root->Paint(m_surface.BeginFrame(), paintRect, nullptr);
  const RECT presentRect = PrintNativeWindows(paintRect);
  PaintPostPaintControls(paintRect);

  // Pass 5: alpha, shadow, and the frame to the system.
  m_surface.PresentLayered(presentRect, width, height);
  FinishPaint(ps);
  return true;
}

void CPaintHost::PaintPostPaintControls(const RECT& paintRect) {
  HDC dc = m_surface.BufferDC();
  VisitListed(m_postPaint, [dc, &paintRect](void* control) {
    static_cast<CControlUI*>(control)->PostPaint(dc, paintRect);
    return false;
  });
}

RECT CPaintHost::PrintNativeWindows(const RECT& paintRect) {
  RECT printed = paintRect;
  for (int i = 0; i < m_nativeWindows.GetSize();) {
    HWND child = NativeWindowAt(i);
    if (!IsWindow(child)) {
      m_nativeWindows.Remove(i);
      m_nativeControls.Remove(i);
      continue;
    }
    ++i;
    const RECT rect = NativeWindowRect(child);
    RECT overlap;
    if (IsWindowVisible(child) && IntersectRect(&overlap, &rect, &paintRect)) {
      m_surface.PrintChildWindow(child, rect);
      UnionRect(&printed, &printed, &rect);
    }
  }
  return printed;
}

void CPaintHost::DrawDirtyFrame(const RECT& paintRect) {
  HGDIOBJ oldPen = SelectObject(m_paintDC, DirtyFramePen());
  HGDIOBJ oldBrush = SelectObject(m_paintDC, GetStockObject(HOLLOW_BRUSH));
  Rectangle(m_paintDC, paintRect.left, paintRect.top, paintRect.right, paintRect.bottom);
  SelectObject(m_paintDC, oldBrush);
  SelectObject(m_paintDC, oldPen);
}

void CPaintHost::FinishPaint(const PAINTSTRUCT& ps) {
  EndPaint(m_window, &ps);
  m_painting = false;
  m_surface.FrameDone();
  if (m_updateNeeded || m_input.IsFocusPending()) {
    Invalidate();
  }
}

bool CPaintHost::UpdateLayoutForPaint(const RECT& rootRect) {
  if (m_input.IsFocusPending()) {
    FocusNextTabStop(true);
  }
  m_painting = true;
  const RECT client = ClientRect(m_window);
  if (m_updateNeeded) {
    m_updateNeeded = false;
    if (!IsRectEmpty(&client) && m_root != nullptr) {
      if (m_root->IsLayoutPending()) {
        m_surface.ReleaseBuffers();
        m_root->SetItemRect(ScaleFromDpi(rootRect, m_dpi), true);
        m_surface.SetShadowDirty(m_surface.IsLayered());
      } else {
        LayOutPendingControls();
      }
      if (m_windowInitPending) {
        m_windowInitPending = false;
        Notify(m_root, L"windowinit", 0, 0, false);
        if (m_surface.IsLayered() && m_surface.IsLayeredChanged() && m_root != nullptr && IsWindow(m_window)) {
          // The layered frame is drawn by the next paint.
          Invalidate();
          m_painting = false;
          return false;
        }
      }
    }
  } else if (m_surface.IsLayered() && m_surface.IsLayeredChanged() && m_root != nullptr) {
    // The mode or the opacity changed: everything is rendered again, shadow included.
    m_surface.ClearPixels();
    m_root->SetItemRect(ScaleFromDpi(rootRect, m_dpi), true);
    m_surface.SetShadowDirty(true);
  }
  if (m_root == nullptr || !IsWindow(m_window)) {
    // The "windowinit" listeners took the tree or the window away.
    PAINTSTRUCT ps;
    if (IsWindow(m_window)) {
      BeginPaint(m_window, &ps);
      EndPaint(m_window, &ps);
    }
    m_painting = false;
    return false;
  }
  return true;
}

void CPaintHost::LayOutPendingControls() {
  m_foundControls.Empty();
  m_root->FindControl(CollectPendingLayout, &m_foundControls, FindVisible | FindUpdateTest | FindMeFirst);
  // Placing may search again (and reuse the found list): place from a copy.
  const CUIPtrArray pending(m_foundControls);
  for (int i = 0; i < pending.GetSize(); ++i) {
    CControlUI* control = static_cast<CControlUI*>(pending.GetAt(i));
    control->SetItemRect(control->IsFloat() ? control->RelativeRect() : control->ItemRect(), true);
  }
}

void CPaintHost::PrintClient(HDC hdc, LPARAM flags) {
  if (m_root == nullptr) {
    return;
  }
  const RECT client = ClientRect(m_window);
  const int saved = SaveDC(hdc);
  m_root->Paint(hdc, client, nullptr);
  if ((flags & PRF_CHILDREN) != 0) {
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      RECT rect;
      GetWindowRect(child, &rect);
      MapWindowPoints(HWND_DESKTOP, m_window, reinterpret_cast<POINT*>(&rect), 2);
      SetWindowOrgEx(hdc, -rect.left, -rect.top, nullptr);
      SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(hdc), flags | PRF_NONCLIENT);
    }
  }
  RestoreDC(hdc, saved);
}

}  // namespace SkinUI
