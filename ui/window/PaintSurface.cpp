/*
 * Composes a paint host's frames in a back buffer and brings them to the window. Opaque windows
 * use a bitmap compatible with the window DC, copied with BitBlt. Layered windows use a
 * zero-filled 32-bit DIB: the frame's paint rectangle is first filled with transparency or a
 * cached background image, then the tree paints, then FixAlpha sets alpha on painted pixels. A
 * GDI+ path-gradient shadow ring is drawn when dirty, and UpdateLayeredWindow or its Indirect form
 * sends either the dirty rectangle or the whole window. Flags shared by the setters and the frame
 * steps (m_layeredChanged, m_wholeUpdateDue, m_shadowDirty) decide how much is redrawn and sent.
 */
#include "ui/window/PaintSurface.h"

// gdiplus.h needs objidl.h, which WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

#include "ui/render/GdiGuards.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

namespace {

// These signatures match the User32 exports they are cast from, so calls through them are
// well-formed.
typedef BOOL(WINAPI* UpdateLayeredWindowProc)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                              DWORD);
typedef BOOL(WINAPI* UpdateLayeredWindowIndirectProc)(HWND, const UPDATELAYEREDWINDOWINFO*);
typedef BOOL(WINAPI* SetLayeredWindowAttributesProc)(HWND, COLORREF, BYTE, DWORD);

// Looked up at run time, as the system may lack them.
UpdateLayeredWindowProc UpdateLayeredWindowEntry() {
  // The function-local static resolves the export once per process and caches null when it is
  // missing.
  static UpdateLayeredWindowProc entry = reinterpret_cast<UpdateLayeredWindowProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "UpdateLayeredWindow")));
  return entry;
}

// The same update limited to a dirty rectangle (Vista and later).
UpdateLayeredWindowIndirectProc UpdateLayeredWindowIndirectEntry() {
  static UpdateLayeredWindowIndirectProc entry = reinterpret_cast<UpdateLayeredWindowIndirectProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "UpdateLayeredWindowIndirect")));
  return entry;
}

// Unlike the two entries above, this one is not cached: the export is looked up on every call.
SetLayeredWindowAttributesProc SetLayeredWindowAttributesEntry() {
  return reinterpret_cast<SetLayeredWindowAttributesProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "SetLayeredWindowAttributes")));
}

// The style is written only when the add/remove masks change it, and the result says whether they
// did.
bool SetExtendedStyle(HWND window, LONG_PTR add, LONG_PTR remove) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  const LONG_PTR changed = (style | add) & ~remove;
  if (changed != style) {
    SetWindowLongPtrW(window, GWL_EXSTYLE, changed);
    return true;
  }
  return false;
}

// A bottom-up 32-bit DIB section of the given size, its pixels cleared; null on failure.
HBITMAP CreateDib32(HDC dc, int width, int height, DWORD** pixels) {
  BITMAPINFO info = Dib32Info(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    *pixels = nullptr;
    return nullptr;
  }
  // A zeroed pixel is fully transparent black, which FixAlpha treats as never painted. For
  // example, 100 x 50 pixels clears 20000 bytes.
  std::memset(bits, 0, static_cast<size_t>(width) * height * sizeof(DWORD));
  *pixels = static_cast<DWORD*>(bits);
  return bitmap;
}

// Deletes one buffer: the memory DC, then the bitmap whose memory `pixels` pointed into.
void DeleteBuffer(HDC& dc, HBITMAP& bitmap, DWORD*& pixels) {
  // The DC is deleted first so the bitmap, which may still be selected into it, is no longer
  // selected when it is deleted.
  if (dc != nullptr) {
    DeleteDC(dc);
    dc = nullptr;
  }
  if (bitmap != nullptr) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  pixels = nullptr;
}

// Visits the pixels of `rect` (client coordinates, top-down) in a bottom-up buffer of
// `width` x `height`: f(pixel index, column, row from the top).
template <typename F>
void ForEachPixel(const RECT& rect, int width, int height, F f) {
  // The rectangle is clamped to the buffer, and a rectangle wholly outside it visits nothing. Rows
  // are flipped for the bottom-up layout: with height 100, top row y = 0 is stored at index 99 *
  // width.
  const int left = rect.left < 0 ? 0 : rect.left;
  const int right = rect.right > width ? width : rect.right;
  const int top = rect.top < 0 ? 0 : rect.top;
  const int bottom = rect.bottom > height ? height : rect.bottom;
  for (int y = top; y < bottom; ++y) {
    const size_t row = static_cast<size_t>(height - 1 - y) * width;
    for (int x = left; x < right; ++x) f(row + x, x, y);
  }
}

}  // namespace

// ---- Binding and buffers ----

void CPaintSurface::Bind(HWND window, HDC paintDC) {
  m_window = window;
  m_paintDC = paintDC;
  // The old buffers were made compatible with the previous DC, so they are dropped and rebuilt on
  // the next frame.
  ReleaseBuffers();
}

void CPaintSurface::ReleaseBuffers() {
  DeleteBuffer(m_bufferDC, m_bufferBitmap, m_bufferPixels);
  m_bufferSize = SIZE{0, 0};
  DeleteBuffer(m_backgroundDC, m_backgroundBitmap, m_backgroundPixels);
  m_wholeUpdateDue = true;
}

// ---- Layered settings ----

bool CPaintSurface::SetLayered(bool on) {
  // Child windows and an unchanged mode are refused before any style or timer is touched.
  if (m_window == nullptr || on == m_layered || (GetWindowLongPtrW(m_window, GWL_STYLE) & WS_CHILD) != 0) {
    return false;
  }
  // Without UpdateLayeredWindow a per-pixel frame could never be shown, so the mode is not
  // entered.
  if (UpdateLayeredWindowEntry() == nullptr) {
    return false;
  }
  if (on) {
    // Every 10 ms this timer lets the host paint the accumulated dirty rectangle.
    SetTimer(m_window, kRepaintTimerId, 10, nullptr);
    SetExtendedStyle(m_window, WS_EX_LAYERED, 0);
  } else {
    KillTimer(m_window, kRepaintTimerId);
    SetExtendedStyle(m_window, 0, WS_EX_LAYERED);
  }
  m_layered = on;
  // Both flags force the next frame to redraw everything and to send the whole window.
  m_layeredChanged = true;
  m_wholeUpdateDue = true;
  return true;
}

void CPaintSurface::SetOpacity(BYTE opacity) {
  // The byte is stored even without a window. The same field is the constant alpha of later
  // per-pixel updates.
  m_opacity = opacity;
  if (m_window == nullptr) {
    return;
  }
  SetLayeredWindowAttributesProc setAttributes = SetLayeredWindowAttributesEntry();
  if (setAttributes == nullptr) {
    return;
  }
  if (m_layered) {
    // Leaving per-pixel mode: its timer and its frame go. A window once updated through
    // UpdateLayeredWindow takes whole-window opacity only after its layered style was cleared.
    KillTimer(m_window, kRepaintTimerId);
    SetExtendedStyle(m_window, 0, WS_EX_LAYERED);
    m_layered = false;
    m_layeredChanged = true;
    SetRectEmpty(&m_dirty);
    ReleaseBuffers();
  }
  // Whole-window mode needs WS_EX_LAYERED again, this time driven by SetLayeredWindowAttributes.
  // The repaint passes FALSE, so the background is not erased.
  SetExtendedStyle(m_window, WS_EX_LAYERED, 0);
  setAttributes(m_window, 0, opacity, LWA_ALPHA);
  InvalidateRect(m_window, nullptr, FALSE);
}

void CPaintSurface::SetLayeredOpacity(BYTE opacity) {
  // No style changes here: the next PresentLayered sends the whole window with this value as
  // SourceConstantAlpha.
  m_opacity = opacity;
  m_layeredChanged = true;
  m_wholeUpdateDue = true;
}

bool CPaintSurface::SetShadowSize(int size) {
  return ChangeShadow(m_shadowSize, size);
}

bool CPaintSurface::SetShadowColor(DWORD color) {
  return ChangeShadow(m_shadowColor, color);
}

bool CPaintSurface::SetShadowFocusScale(float scale) {
  return ChangeShadow(m_shadowFocusScale, scale);
}

// ---- Dirty rectangle ----

void CPaintSurface::AddDirty(const RECT& rect) {
  // The union with an empty m_dirty is just `rect`, so dirty areas accumulate until TakeDirty
  // clears them.
  UnionRect(&m_dirty, &m_dirty, &rect);
}

bool CPaintSurface::TakeDirty(const RECT& client, RECT* paintRect) {
  if (IsRectEmpty(&m_dirty)) {
    return false;
  }
  RECT rect = m_dirty;
  const int ring = ShadowRing();
  // Never into the ring, also where a dirty rectangle of an earlier layout (a narrower ring, a
  // lower DPI) reaches into it without touching the window's edge.
  if (rect.left < client.left + ring) rect.left = client.left + ring;
  if (rect.top < client.top + ring) rect.top = client.top + ring;
  if (rect.right > client.right - ring) rect.right = client.right - ring;
  if (rect.bottom > client.bottom - ring) rect.bottom = client.bottom - ring;
  SetRectEmpty(&m_dirty);
  *paintRect = rect;
  return true;
}

// ---- Frames ----

void CPaintSurface::ReleaseIfOtherSize(int width, int height) {
  // The buffers are kept while the size matches, and released only when one exists at another
  // size.
  if (m_bufferDC != nullptr && (m_bufferSize.cx != width || m_bufferSize.cy != height)) {
    ReleaseBuffers();
  }
}

void CPaintSurface::PrepareOpaque(int width, int height) {
  ReleaseIfOtherSize(width, height);
  if (m_bufferDC == nullptr) {
    // A bitmap compatible with the window DC lets PresentOpaque copy it straight with BitBlt.
    m_bufferDC = CreateCompatibleDC(m_paintDC);
    m_bufferBitmap = CreateCompatibleBitmap(m_paintDC, width, height);
    m_bufferSize = SIZE{width, height};
  }
}

bool CPaintSurface::PrepareLayered(int width, int height) {
  ReleaseIfOtherSize(width, height);
  if (m_bufferDC == nullptr) {
    m_bufferDC = CreateCompatibleDC(m_paintDC);
    m_bufferBitmap = CreateDib32(m_paintDC, width, height, &m_bufferPixels);
    m_bufferSize = SIZE{width, height};
    // A new DIB is zero-filled, so the shadow ring it held is gone and must be redrawn.
    m_shadowDirty = true;
  }
  // True only when the DC, the bitmap and its pixel memory all exist.
  return m_bufferDC != nullptr && m_bufferBitmap != nullptr && m_bufferPixels != nullptr;
}

HDC CPaintSurface::BeginFrame() {
  // The replaced object is kept for EndFrame. SaveDC lets Present undo whatever DC state the tree
  // changed.
  m_bufferPrevious = SelectObject(m_bufferDC, m_bufferBitmap);
  m_bufferSaved = SaveDC(m_bufferDC);
  return m_bufferDC;
}

void CPaintSurface::EndFrame() {
  SelectObject(m_bufferDC, m_bufferPrevious);
  m_bufferPrevious = nullptr;
}

void CPaintSurface::PresentOpaque(const RECT& paintRect) {
  // Restoring first means the tree's clipping or origin cannot limit the copy. Source and
  // destination share coordinates because the buffer covers the client area.
  RestoreDC(m_bufferDC, m_bufferSaved);
  BitBlt(m_paintDC, paintRect.left, paintRect.top, paintRect.right - paintRect.left, paintRect.bottom - paintRect.top,
         m_bufferDC, paintRect.left, paintRect.top, SRCCOPY);
  EndFrame();
}

void CPaintSurface::FillLayeredBackground(CPaintHost* host, const RECT& paintRect, int width, int height) {
  DWORD* target = m_bufferPixels;
  if (m_backgroundImage.image == nullptr) {
    // With no layered image, the paint rectangle becomes fully transparent.
    ForEachPixel(paintRect, width, height, [target](size_t i, int, int) { target[i] = 0; });
    return;
  }
  // The background image is drawn once at client size and copied per paint.
  RECT client = {0, 0, width, height};
  if (m_backgroundBitmap == nullptr) {
    m_backgroundDC = CreateCompatibleDC(m_paintDC);
    m_backgroundBitmap = CreateDib32(m_paintDC, width, height, &m_backgroundPixels);
    if (m_backgroundDC == nullptr || m_backgroundBitmap == nullptr) return;
    SelectObject(m_backgroundDC, m_backgroundBitmap);
    CRenderer::DrawImageSpec(m_backgroundDC, host, client, client, m_backgroundImage);
  } else if (m_layeredChanged && m_backgroundPixels != nullptr) {
    std::memset(m_backgroundPixels, 0, static_cast<size_t>(width) * height * sizeof(DWORD));
    CRenderer::DrawImageSpec(m_backgroundDC, host, client, client, m_backgroundImage);
  }
  if (m_backgroundPixels == nullptr) return;
  // GDI may batch drawing into a DIB section, so it is flushed before the memory is read directly.
  GdiFlush();
  const DWORD* background = m_backgroundPixels;
  ForEachPixel(paintRect, width, height, [target, background](size_t i, int, int) { target[i] = background[i]; });
}

void CPaintSurface::PrintChildWindow(HWND child, const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC dc = CreateCompatibleDC(m_bufferDC);
  DWORD* pixels = nullptr;
  HBITMAP bitmap = dc != nullptr ? CreateDib32(m_bufferDC, width, height, &pixels) : nullptr;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
    GdiFlush();
    const size_t count = static_cast<size_t>(width) * height;
    // GDI leaves alpha at 0, so pure black would be 0x00000000, which FixAlpha keeps transparent.
    // Forcing alpha makes it 0xFF000000, opaque.
    for (size_t p = 0; p < count; ++p) pixels[p] |= 0xFF000000;
    BitBlt(m_bufferDC, rect.left, rect.top, width, height, dc, 0, 0, SRCCOPY);
    SelectObject(dc, previous);
    DeleteObject(bitmap);
  }
  if (dc != nullptr) DeleteDC(dc);
}

void CPaintSurface::PresentLayered(const RECT& paintRect, int width, int height) {
  RestoreDC(m_bufferDC, m_bufferSaved);
  // The flush lets FixAlpha see every pixel the tree drew.
  GdiFlush();
  RECT window;
  GetWindowRect(m_window, &window);
  FixAlpha(paintRect, width, height, window);
  POINT destination = {window.left, window.top};
  POINT source = {0, 0};
  SIZE size = {width, height};
  bool whole = m_wholeUpdateDue;
  // With a shadow, the whole window rectangle is sent and the ring is drawn into the buffer's
  // edge.
  if (ShadowRing() > 0) {
    size.cx = window.right - window.left;
    size.cy = window.bottom - window.top;
    if (m_shadowDirty) {
      DrawShadowRing(size.cx, size.cy);
      whole = true;
    }
  }
  // Where the window, its size, its visibility and the frame's other pixels are as the last
  // update left them, only the painted rectangle goes to the system (buffer pixels map to
  // window pixels one to one).
  const bool visible = IsWindowVisible(m_window) != FALSE;
  const RECT frame = {0, 0, size.cx, size.cy};
  RECT dirty;
  // IntersectRect returns false for an empty paint rectangle or one outside the frame, which also
  // forces a whole update.
  whole = whole || !visible || !m_updatedVisible || destination.x != m_updated.x || destination.y != m_updated.y ||
          size.cx != m_updatedSize.cx || size.cy != m_updatedSize.cy || !IntersectRect(&dirty, &paintRect, &frame);
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_opacity, AC_SRC_ALPHA};
  bool updated = false;
  UpdateLayeredWindowIndirectProc updateRect = UpdateLayeredWindowIndirectEntry();
  // A partial update needs UpdateLayeredWindowIndirect; without it, the whole window is sent
  // instead.
  if (!whole && updateRect != nullptr) {
    const UPDATELAYEREDWINDOWINFO info = {sizeof(UPDATELAYEREDWINDOWINFO), m_paintDC, &destination, &size,
                                          m_bufferDC, &source, 0, &blend, ULW_ALPHA, &dirty};
    updated = updateRect(m_window, &info) != FALSE;
  } else if (UpdateLayeredWindowProc update = UpdateLayeredWindowEntry()) {
    updated = update(m_window, m_paintDC, &destination, &size, m_bufferDC, &source, 0, &blend, ULW_ALPHA) != FALSE;
  }
  // A failed update leaves the window's pixels unknown: the next one sends them all.
  m_wholeUpdateDue = !updated;
  // These values are what the next frame compares against to decide whether a partial update is
  // enough.
  m_updated = destination;
  m_updatedSize = size;
  m_updatedVisible = visible;
  EndFrame();
}

void CPaintSurface::ClearPixels() {
  if (m_bufferPixels != nullptr) {
    // The byte count uses the size the buffer was made at, not the current client size.
    ZeroMemory(m_bufferPixels, static_cast<size_t>(m_bufferSize.cx) * m_bufferSize.cy * sizeof(DWORD));
  }
  m_wholeUpdateDue = true;
}

void CPaintSurface::FixAlpha(const RECT& paintRect, int width, int height, const RECT& window) {
  const RECT pad = ScaleToDpi(m_opaqueInset, m_dpi);
  const bool useOpaque = pad.left != 0 || pad.top != 0 || pad.right != 0 || pad.bottom != 0;
  // Worked case: an inset of {8,8,8,8} on a 300 x 200 window makes x in [8,292) and y in [8,192)
  // opaque.
  const RECT opaque = {pad.left, pad.top, (window.right - window.left) - pad.right,
                       (window.bottom - window.top) - pad.bottom};
  DWORD* pixels = m_bufferPixels;
  ForEachPixel(paintRect, width, height, [&](size_t i, int x, int y) {
    const DWORD p = pixels[i];
    if (p == 0) return;  // never painted: stays transparent
    const bool inOpaque = useOpaque && x >= opaque.left && x < opaque.right && y >= opaque.top && y < opaque.bottom;
    // Plain GDI leaves alpha at 0; what a blend wrote keeps its alpha outside the inset.
    if (inOpaque || (p >> 24) == 0) pixels[i] = p | 0xFF000000;
  });
}

void CPaintSurface::DrawShadowRing(int width, int height) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  const int r = ShadowRing();
  // Each corner arc's bounding box is d x d, so every corner radius equals the ring width.
  const int d = 2 * r;
  // The gradient blends onto what is there: an older ring is cleared first.
  if (m_bufferPixels != nullptr) {
    const int cw = m_bufferSize.cx;
    const int ch = m_bufferSize.cy;
    // The four bands cover the top, the bottom, and the left and right sides between them, so
    // corners are cleared only once.
    const RECT bands[] = {{0, 0, cw, r}, {0, ch - r, cw, ch}, {0, r, r, ch - r}, {cw - r, r, cw, ch - r}};
    DWORD* pixels = m_bufferPixels;
    for (const RECT& band : bands) ForEachPixel(band, cw, ch, [pixels](size_t i, int, int) { pixels[i] = 0; });
  }
  GpGraphics* graphics = nullptr;
  // Returning here leaves m_shadowDirty set, so the next PresentLayered tries again.
  if (GdipCreateFromHDC(m_bufferDC, &graphics) != Ok) return;
  GdipSetPageUnit(graphics, UnitPixel);
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
  // The path traces a rounded rectangle clockwise from the top-left corner around the whole
  // window.
  GdipAddPathArcI(path, 0, 0, d, d, 180, 90);
  GdipAddPathLineI(path, r, 0, width - r, 0);
  GdipAddPathArcI(path, width - d, 0, d, d, 270, 90);
  GdipAddPathLineI(path, width, r, width, height - r);
  GdipAddPathArcI(path, width - d, height - d, d, d, 0, 90);
  GdipAddPathLineI(path, width - r, height, r, height);
  GdipAddPathArcI(path, 0, height - d, d, d, 90, 90);
  GdipAddPathLineI(path, 0, r, 0, height - r);

  GpRegion* ringRegion = nullptr;
  GpRegion* innerRegion = nullptr;
  GdipCreateRegionPath(path, &ringRegion);
  const GpRect inner(r, r, width - 2 * r, height - 2 * r);
  GdipCreateRegionRectI(&inner, &innerRegion);
  // Removing the inner rectangle leaves only the ring, so the content's pixels are not touched by
  // the fill.
  GdipCombineRegionRegion(ringRegion, innerRegion, CombineModeExclude);

  GpPathGradient* brush = nullptr;
  GdipCreatePathGradientFromPath(path, &brush);
  GdipSetPathGradientCenterColor(brush, m_shadowColor);
  ARGB surround = 0;
  INT count = 1;
  // A surround colour of 0 fades the gradient from m_shadowColor to full transparency at the
  // window's outer edge.
  GdipSetPathGradientSurroundColorsWithCount(brush, &surround, &count);
  float focus = m_shadowFocusScale;
  if (focus == -1.0f) {
    // The automatic focus is (100 - r) / 100, clamped to [0, 1]. For example, r = 10 gives 0.9,
    // and r = 150 gives -0.5, clamped to 0.
    focus = static_cast<float>((100.0 - r) / 100.0);
    if (focus < 0.0f) focus = 0.0f;
    if (focus > 1.0f) focus = 1.0f;
  }
  GdipSetPathGradientFocusScales(brush, focus, focus);
  GdipFillRegion(graphics, brush, ringRegion);
  m_shadowDirty = false;

  GdipDeleteBrush(brush);
  GdipDeleteRegion(innerRegion);
  GdipDeleteRegion(ringRegion);
  GdipDeletePath(path);
  GdipDeleteGraphics(graphics);
}

}  // namespace SkinUI
