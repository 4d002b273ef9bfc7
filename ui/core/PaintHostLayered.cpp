// Layered painting: per-pixel alpha, the opaque inset and the drop shadow ring.
#include <windows.h>

// gdiplus.h needs objidl.h, which WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

#include "ui/core/ControlUI.h"
#include "ui/core/GdiGuards.h"
#include "ui/core/PaintHost.h"
#include "ui/core/Renderer.h"

namespace SkinUI {

namespace {

// Function-pointer type matching UpdateLayeredWindow, resolved at run time from User32.
typedef BOOL(WINAPI* UpdateLayeredWindowProc)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                              DWORD);

UpdateLayeredWindowProc UpdateLayeredWindowEntry() {
  // Looked up once and cached in a function-local static. If the export is missing the pointer is
  // null, and PaintLayered then skips the update to the screen.
  static UpdateLayeredWindowProc entry = reinterpret_cast<UpdateLayeredWindowProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"User32.dll"), "UpdateLayeredWindow")));
  return entry;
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
  // 32-bit rows have no padding, so width * height * 4 bytes covers the whole image, for example
  // 100 x 50 gives 20000 bytes.
  std::memset(bits, 0, static_cast<size_t>(width) * height * sizeof(DWORD));
  *pixels = static_cast<DWORD*>(bits);
  return bitmap;
}

// Deletes one buffer: the memory DC, then the bitmap whose memory `pixels` pointed into.
void DeleteBackBuffer(HDC& dc, HBITMAP& bitmap, DWORD*& pixels) {
  if (dc != nullptr) {
    DeleteDC(dc);
    dc = nullptr;
  }
  if (bitmap != nullptr) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  // The pixel pointer is cleared because its memory was freed along with the bitmap.
  pixels = nullptr;
}

// Visits the pixels of `rect` (client coordinates, top-down) in a bottom-up buffer of
// `width` x `height`: f(pixel index, column, row from the top).
template <typename F>
void ForEachPixel(const RECT& rect, int width, int height, F f) {
  // The rectangle is clamped to the buffer first, so callers may pass rectangles that extend past
  // it.
  const int left = rect.left < 0 ? 0 : rect.left;
  const int right = rect.right > width ? width : rect.right;
  const int top = rect.top < 0 ? 0 : rect.top;
  const int bottom = rect.bottom > height ? height : rect.bottom;
  for (int y = top; y < bottom; ++y) {
    // Rows are flipped for the bottom-up layout: with height 100, client row 0 is stored at buffer
    // row 99, that is at index 99 * width.
    const size_t row = static_cast<size_t>(height - 1 - y) * width;
    for (int x = left; x < right; ++x) f(row + x, x, y);
  }
}

}  // namespace

// Both buffers are created only while null, so after this call the next paint rebuilds them at the
// current client size.
void CPaintHost::ReleaseBackBuffers() {
  DeleteBackBuffer(m_offscreenDC, m_offscreenBitmap, m_offscreenPixels);
  DeleteBackBuffer(m_backgroundDC, m_backgroundBitmap, m_backgroundPixels);
}

bool CPaintHost::PaintLayered() {
  RECT client;
  GetClientRect(m_window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  PAINTSTRUCT ps;

  // Pass 1: the paint rectangle is the dirty one, kept off the shadow ring.
  RECT paintRect = m_layeredDirty;
  if (IsRectEmpty(&paintRect)) {
    // Begin/EndPaint still run to validate the update region, so the window does not keep
    // receiving WM_PAINT.
    BeginPaint(m_window, &ps);
    EndPaint(m_window, &ps);
    return true;
  }
  const int ring = m_shadowSize;
  // Edges that touch the client border are pulled inside the ring. Example: client 0..300 with
  // ring 10 turns a dirty left of 0 into 10 and a dirty right of 300 into 290.
  if (paintRect.left <= client.left) paintRect.left = client.left + ring;
  if (paintRect.top <= client.top) paintRect.top = client.top + ring;
  if (paintRect.right >= client.right) paintRect.right = client.right - ring;
  if (paintRect.bottom >= client.bottom) paintRect.bottom = client.bottom - ring;
  SetRectEmpty(&m_layeredDirty);

  // Pass 2: layout inside the ring, "windowinit" on the first one.
  RECT content = client;
  InflateRect(&content, -ring, -ring);
  if (!UpdateLayoutForPaint(content)) {
    return true;
  }

  // Pass 3: the back buffer, a 32-bit DIB section.
  if (m_offscreenDC == nullptr) {
    m_offscreenDC = CreateCompatibleDC(m_paintDC);
    m_offscreenBitmap = CreateDib32(m_paintDC, width, height, &m_offscreenPixels);
  }
  BeginPaint(m_window, &ps);
  if (m_offscreenDC == nullptr || m_offscreenBitmap == nullptr || m_offscreenPixels == nullptr) {
    // No pixel memory: nothing can be composed.
    EndPaint(m_window, &ps);
    m_painting = false;
    return true;
  }
  FillLayeredBackground(paintRect, width, height);

  // Pass 4: the tree and the post-paint controls.
  HGDIOBJ previous = SelectObject(m_offscreenDC, m_offscreenBitmap);
  // SaveDC/RestoreDC undo any DC state that painting the tree leaves behind. The original bitmap
  // selection is restored separately afterwards.
  const int saved = SaveDC(m_offscreenDC);
  m_root->Paint(m_offscreenDC, paintRect, nullptr);
  PrintNativeWindows(paintRect);
  PaintPostPaintControls(paintRect);
  RestoreDC(m_offscreenDC, saved);

  // Pass 5: alpha, shadow, and the frame to the system.
  GdiFlush();
  FixLayeredAlpha(paintRect, width, height);
  RECT window;
  GetWindowRect(m_window, &window);
  POINT destination = {window.left, window.top};
  POINT source = {0, 0};
  SIZE size = {width, height};
  // With a shadow ring, the layered frame covers the whole window rectangle. The ring is drawn
  // again only while m_shadowDirty is set.
  if (ring > 0) {
    size.cx = window.right - window.left;
    size.cy = window.bottom - window.top;
    if (m_shadowDirty) {
      DrawShadowRing(size.cx, size.cy);
    }
  }
  // Per-pixel alpha is used and scaled by m_opacity as the constant alpha.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, m_opacity, AC_SRC_ALPHA};
  if (UpdateLayeredWindowProc update = UpdateLayeredWindowEntry()) {
    update(m_window, m_paintDC, &destination, &size, m_offscreenDC, &source, 0, &blend, ULW_ALPHA);
  }
  SelectObject(m_offscreenDC, previous);
  FinishPaint(ps);
  return true;
}

// Only pixels inside paintRect are reset. Without a background image they become 0, which
// FixLayeredAlpha leaves fully transparent. Otherwise they are copied from a cached background
// DIB, which is redrawn when m_layeredChanged is set.
void CPaintHost::FillLayeredBackground(const RECT& paintRect, int width, int height) {
  DWORD* target = m_offscreenPixels;
  if (m_layeredImage.image == nullptr) {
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
    CRenderer::DrawImageSpec(m_backgroundDC, this, client, client, m_layeredImage);
  } else if (m_layeredChanged && m_backgroundPixels != nullptr) {
    std::memset(m_backgroundPixels, 0, static_cast<size_t>(width) * height * sizeof(DWORD));
    CRenderer::DrawImageSpec(m_backgroundDC, this, client, client, m_layeredImage);
  }
  if (m_backgroundPixels == nullptr) return;
  GdiFlush();
  const DWORD* background = m_backgroundPixels;
  ForEachPixel(paintRect, width, height, [target, background](size_t i, int, int) { target[i] = background[i]; });
}

// Pixels equal to 0 stay transparent. Inside the padding inset, every other pixel is made opaque.
// Outside it, only pixels with alpha 0 are, so 0x00FF0000 becomes 0xFFFF0000 while 0x80FF0000 is
// kept. With all padding at zero the inset is not used.
void CPaintHost::FixLayeredAlpha(const RECT& paintRect, int width, int height) {
  RECT window;
  GetWindowRect(m_window, &window);
  const RECT& pad = m_layeredPadding;
  const bool useOpaque = pad.left != 0 || pad.top != 0 || pad.right != 0 || pad.bottom != 0;
  const RECT opaque = {pad.left, pad.top, (window.right - window.left) - pad.right,
                       (window.bottom - window.top) - pad.bottom};
  DWORD* pixels = m_offscreenPixels;
  ForEachPixel(paintRect, width, height, [&](size_t i, int x, int y) {
    const DWORD p = pixels[i];
    if (p == 0) return;  // never painted: stays transparent
    const bool inOpaque = useOpaque && x >= opaque.left && x < opaque.right && y >= opaque.top && y < opaque.bottom;
    // Plain GDI leaves alpha at 0; what a blend wrote keeps its alpha outside the inset.
    if (inOpaque || (p >> 24) == 0) pixels[i] = p | 0xFF000000;
  });
}

void CPaintHost::PrintNativeWindows(const RECT& paintRect) {
  // m_nativeWindows and m_nativeControls are parallel arrays, so a destroyed window is removed
  // from both at the same index, and `i` advances only for entries that are kept.
  for (int i = 0; i < m_nativeWindows.GetSize();) {
    HWND child = NativeWindowAt(i);
    if (!IsWindow(child)) {
      m_nativeWindows.Remove(i);
      m_nativeControls.Remove(i);
      continue;
    }
    ++i;
    RECT rect = NativeWindowRect(child);
    RECT overlap;
    if (!IsWindowVisible(child) || !IntersectRect(&overlap, &rect, &paintRect)) continue;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Each visible child that overlaps paintRect is printed with WM_PRINT into a cleared temporary
    // DIB. Its alpha is forced to 255 before the copy, because GDI leaves alpha at 0.
    HDC dc = CreateCompatibleDC(m_offscreenDC);
    DWORD* pixels = nullptr;
    HBITMAP bitmap = dc != nullptr ? CreateDib32(m_offscreenDC, width, height, &pixels) : nullptr;
    if (bitmap != nullptr) {
      HGDIOBJ previous = SelectObject(dc, bitmap);
      SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                   PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
      GdiFlush();
      const size_t count = static_cast<size_t>(width) * height;
      for (size_t p = 0; p < count; ++p) pixels[p] |= 0xFF000000;
      BitBlt(m_offscreenDC, rect.left, rect.top, width, height, dc, 0, 0, SRCCOPY);
      SelectObject(dc, previous);
      DeleteObject(bitmap);
    }
    if (dc != nullptr) DeleteDC(dc);
  }
}

// Fills a rounded rectangle of corner radius r, minus the inner rectangle inset by r, with a path
// gradient. The gradient runs from m_shadowColor at the centre to transparent at the outline, so
// only the ring of width r is painted.
void CPaintHost::DrawShadowRing(int width, int height) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  const int r = m_shadowSize;
  const int d = 2 * r;
  // The gradient blends onto what is there: an older ring is cleared first.
  if (m_offscreenPixels != nullptr) {
    RECT client;
    GetClientRect(m_window, &client);
    const int cw = client.right;
    const int ch = client.bottom;
    // Four bands of width r along the client edges. For r = 10 and a 300 x 200 client, these are
    // rows 0..10 and 190..200 at full width, plus columns 0..10 and 290..300 for rows 10..190.
    const RECT bands[] = {{0, 0, cw, r}, {0, ch - r, cw, ch}, {0, r, r, ch - r}, {cw - r, r, cw, ch - r}};
    DWORD* pixels = m_offscreenPixels;
    for (const RECT& band : bands) ForEachPixel(band, cw, ch, [pixels](size_t i, int, int) { pixels[i] = 0; });
  }
  GpGraphics* graphics = nullptr;
  // Returning here leaves m_shadowDirty set, so the next paint tries again.
  if (GdipCreateFromHDC(m_offscreenDC, &graphics) != Ok) return;
  GdipSetPageUnit(graphics, UnitPixel);
  GpPath* path = nullptr;
  GdipCreatePath(FillModeAlternate, &path);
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
  GdipCombineRegionRegion(ringRegion, innerRegion, CombineModeExclude);

  GpPathGradient* brush = nullptr;
  GdipCreatePathGradientFromPath(path, &brush);
  GdipSetPathGradientCenterColor(brush, m_shadowColor);
  ARGB surround = 0;
  INT count = 1;
  GdipSetPathGradientSurroundColorsWithCount(brush, &surround, &count);
  float focus = m_shadowFocusScale;
  // -1 selects a focus scale of (100 - r) / 100, clamped to 0..1. For r = 10 this gives 0.9, and
  // for r = 150 it gives 0.
  if (focus == -1.0f) {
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
