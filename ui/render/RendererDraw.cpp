/*
 * Draws skin images, colour fills, gradients and outlined shapes onto a GDI DC. DrawImageSpec
 * resolves an image spec once through the host, scales its source, corners and offsets to the host
 * DPI, and passes the result to DrawImageFrom. The source is either a DC the bitmap cache keeps
 * or, through DrawImage, a temporary memory DC. DrawImageFrom cuts the destination into a
 * three-by-three grid, and CPartPainter copies, stretches, tiles or blends each cell, skipping
 * cells that miss the paint rectangle. DrawColor and translucent gradients reuse the same blend
 * path.
 */
#include "ui/render/BitmapDCCache.h"
#include "ui/render/GdiGuards.h"
#include "ui/render/ImageData.h"
#include "ui/render/RenderHost.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

namespace {

int Width(const RECT& r) {
  return r.right - r.left;
}

int Height(const RECT& r) {
  return r.bottom - r.top;
}

// True when the rectangles share at least one pixel; IntersectRect also reports false for empty
// rectangles, so an empty destination never counts as visible.
bool Intersects(const RECT& a, const RECT& b) {
  RECT unused;
  return IntersectRect(&unused, &a, &b) != FALSE;
}

// Fits the corner sizes of one axis into the smaller of destination and source, keeping their
// proportion, so that no corner reaches past the destination or out of the bitmap.
void FitCornerPair(LONG& first, LONG& second, int destSize, int sourceSize) {
  // Negative sizes count as no corner.
  if (first < 0) {
    first = 0;
  }
  if (second < 0) {
    second = 0;
  }
  // An inverted rectangle gives a negative size, so the limit becomes 0, which clears both corners
  // below.
  int limit = destSize < sourceSize ? destSize : sourceSize;
  if (limit < 0) {
    limit = 0;
  }
  const LONG sum = first + second;
  if (sum <= limit) {
    return;
  }
  // Scaled in 64 bits so first * limit cannot overflow, and second takes the rest so the pair sums
  // exactly to limit. Example: corners 30 and 20 in a 40-wide destination from a 100-wide source
  // give limit 40, first 30 * 40 / 50 = 24 and second 16.
  first = static_cast<LONG>(static_cast<long long>(first) * limit / sum);
  second = limit - first;
}

// Draws the parts of one DrawImage call: blended, or copied (stretched where sizes differ).
class CPartPainter {
public:
  // Holds the two DCs and the options shared by every cell of one draw; it never releases the DCs.
  CPartPainter(HDC dest, HDC source, const RECT& paint, bool blend, BYTE fade)
      : m_dest(dest), m_source(source), m_paint(paint), m_blend(blend), m_fade(fade) {}

  // Draws one destination rectangle from one source rectangle. Cells with no area on either side
  // are dropped, and so are cells that miss m_paint entirely; a cell that only partly overlaps the
  // paint rectangle is still drawn whole.
  void Part(const RECT& dest, const RECT& source) const {
    const int w = Width(dest);
    const int h = Height(dest);
    const int sw = Width(source);
    const int sh = Height(source);
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || !Intersects(dest, m_paint)) {
      return;
    }
    if (m_blend) {
      // Blend receives both sizes and m_fade, so no same-size check is made here.
      CRenderer::Blend(m_dest, dest.left, dest.top, w, h, m_source, source.left, source.top, sw, sh, m_fade);
    } else if (w == sw && h == sh) {
      // Same size on both axes: a plain copy, with no stretching.
      BitBlt(m_dest, dest.left, dest.top, w, h, m_source, source.left, source.top, SRCCOPY);
    } else {
      StretchBlt(m_dest, dest.left, dest.top, w, h, m_source, source.left, source.top, sw, sh, SRCCOPY);
    }
  }

  // The centre: stretched, or tiled along one axis (each tile stretched across the other), or
  // tiled along both with unscaled tiles. The last tile on an axis is cut at the edge.
  void Centre(const RECT& dest, const RECT& source, bool tiledX, bool tiledY) const {
    const int tileW = Width(source);
    const int tileH = Height(source);
    if (!tiledX && !tiledY) {
      Part(dest, source);
    } else if (tiledX && tiledY) {
      // A zero-sized tile would never advance the loops.
      if (tileW <= 0 || tileH <= 0) {
        return;
      }
      for (LONG top = dest.top; top < dest.bottom; top += tileH) {
        // The last row is cut to what is left. A 25-high centre with 10-high tiles gives rows of
        // 10, 10 and 5, and the last row takes only the top 5 source rows.
        const LONG h = dest.bottom - top < tileH ? dest.bottom - top : tileH;
        for (LONG left = dest.left; left < dest.right; left += tileW) {
          const LONG w = dest.right - left < tileW ? dest.right - left : tileW;
          const RECT tile = {left, top, left + w, top + h};
          // The source cell is cut to the tile's size from the source's top-left, so each tile is
          // copied unscaled.
          const RECT part = {source.left, source.top, source.left + w, source.top + h};
          Part(tile, part);
        }
      }
    } else if (tiledY) {
      if (tileH <= 0) {
        return;
      }
      for (LONG top = dest.top; top < dest.bottom; top += tileH) {
        const LONG h = dest.bottom - top < tileH ? dest.bottom - top : tileH;
        // Each row spans the full destination width and takes the full source width, so Part
        // stretches it horizontally.
        const RECT tile = {dest.left, top, dest.right, top + h};
        const RECT part = {source.left, source.top, source.right, source.top + h};
        Part(tile, part);
      }
    } else {
      if (tileW <= 0) {
        return;
      }
      for (LONG left = dest.left; left < dest.right; left += tileW) {
        const LONG w = dest.right - left < tileW ? dest.right - left : tileW;
        // Each column spans the full height, so Part stretches it vertically.
        const RECT tile = {left, dest.top, left + w, dest.bottom};
        const RECT part = {source.left, source.top, source.left + w, source.bottom};
        Part(tile, part);
      }
    }
  }

private:
  HDC m_dest;
  HDC m_source;
  // Used only to skip cells that do not touch it.
  RECT m_paint;
  // Set when the image has per-pixel alpha or a fade below 255; every cell then goes through
  // CRenderer::Blend.
  bool m_blend;
  // Constant alpha for blended cells, 0 to 255, where 255 means no fade.
  BYTE m_fade;
};

// A pen of `style`, `width` and `color` (after the black replacement).
HPEN CreateColorPen(int style, int width, DWORD color) {
  return CreatePen(style, width, CRenderer::ToColorRef(CRenderer::ReplaceBlack(color)));
}

}  // namespace

// Drops the alpha byte of 0xAARRGGBB and reorders the rest into a COLORREF: 0xFF336699 gives
// RGB(0x33, 0x66, 0x99).
COLORREF CRenderer::ToColorRef(DWORD color) {
  return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

// Both 0 and 0xFF000000 become 0xFF000001, an opaque colour whose blue byte is 1; every other
// value passes unchanged.
DWORD CRenderer::ReplaceBlack(DWORD color) {
  return (color == 0 || color == 0xFF000000) ? 0xFF000001 : color;
}

bool CRenderer::DrawImageSpec(HDC hdc, IRenderHostUI* host, const RECT& itemRect, const RECT& paintRect,
                              ImageDrawSpec& spec) {
  // Without a host nothing can be loaded or scaled, so the call reports success and draws nothing.
  if (host == nullptr) {
    return true;
  }
  if (spec.image == nullptr) {
    // A failed load is remembered in spec.loadTried, so later calls fail at once instead of
    // parsing and searching again.
    if (spec.loadTried) {
      return false;
    }
    spec.loadTried = true;
    if (spec.attributeText.IsEmpty()) {
      return false;
    }
    ImageLoadInfo load;
    // The spec is parsed together with the load request, so its fields below are read only after
    // this call.
    ParseImageAttributes(spec.attributeText, load, &spec);
    spec.imageName = load.name;
    ImageData* image = host->FindImageOrLoad(load.name, load.typed ? load.type.GetData() : nullptr, load.mask,
                                             load.hsl);
    if (image == nullptr) {
      return false;
    }
    spec.image = image;
    // A null source rectangle means the whole image.
    if (spec.sourceRect.IsNull()) {
      spec.sourceRect.right = image->width;
      spec.sourceRect.bottom = image->height;
    }
  }
  // Right and bottom are clamped to the image on every call, both after a fresh load and for an
  // image already held; left and top are not checked.
  if (spec.sourceRect.right > spec.image->width) {
    spec.sourceRect.right = spec.image->width;
  }
  if (spec.sourceRect.bottom > spec.image->height) {
    spec.sourceRect.bottom = spec.image->height;
  }
  // With no DC the call only resolves the image and its source rectangle.
  if (hdc == nullptr) {
    return true;
  }
  // Offsets, source and corners are written in units of the 1x image; the image drawn at another
  // DPI is at the DPI's scale, so all three scale with it.
  ImageData* drawn = spec.image;
  RECT source = spec.sourceRect;
  RECT corners = spec.corners;
  CUIRect offsets = spec.destOffsets;
  const UINT dpi = host->Dpi();
  if (dpi != kLogicalDpi) {
    ImageData* scaled = host->ImageAtDpi(spec.imageName, spec.image);
    // ImageAtDpi may return the 1x image itself. In that case the 1x source and corners stay,
    // while the offsets, which place the image inside the item, still scale.
    if (scaled != nullptr && scaled != spec.image) {
      drawn = scaled;
      source = ScaleToDpi(source, dpi);
      // The scaled source is clamped to the scaled bitmap as well.
      if (source.right > drawn->width) source.right = drawn->width;
      if (source.bottom > drawn->height) source.bottom = drawn->height;
      corners = ScaleToDpi(corners, dpi);
    }
    offsets = ScaleToDpi(offsets, dpi);
  }
  RECT dest = itemRect;
  // Null offsets mean the image fills the item. Otherwise all four offsets are measured from the
  // item's top-left, and only right and bottom are held inside the item: offsets {2, 2, 18, 18} in
  // an item starting at x 100 give a destination from x 102 to 118.
  if (!offsets.IsNull()) {
    dest.left = itemRect.left + offsets.left;
    dest.top = itemRect.top + offsets.top;
    dest.right = itemRect.left + offsets.right;
    if (dest.right > itemRect.right) {
      dest.right = itemRect.right;
    }
    dest.bottom = itemRect.top + offsets.bottom;
    if (dest.bottom > itemRect.bottom) {
      dest.bottom = itemRect.bottom;
    }
  }
  // Whole-rectangle tests only; cells outside paintRect are pruned later, one by one.
  if (Intersects(dest, itemRect) && Intersects(dest, paintRect)) {
    // A DC the cache keeps for the bitmap spares creating and selecting one on each draw; without
    // one, DrawImage takes over.
    const HDC sourceDC = CBitmapDCCache::Acquire(drawn->bitmap);
    if (sourceDC != nullptr) {
      // COLORONCOLOR drops pixels rather than mixing them when StretchBlt shrinks a colour bitmap.
      SetStretchBltMode(hdc, COLORONCOLOR);
      DrawImageFrom(hdc, sourceDC, dest, paintRect, source, corners, drawn->hasAlpha, spec.fade, spec.hole,
                    spec.tiledX, spec.tiledY);
    } else {
      DrawImage(hdc, drawn->bitmap, dest, paintRect, source, corners, drawn->hasAlpha, spec.fade, spec.hole,
                spec.tiledX, spec.tiledY);
    }
  }
  return true;
}

void CRenderer::DrawImage(HDC hdc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect, const RECT& source,
                          const RECT& corners, bool alpha, BYTE fade, bool hole, bool tiledX, bool tiledY) {
  // A null DC or bitmap draws nothing.
  if (hdc == nullptr || bitmap == nullptr) {
    return;
  }
  SetStretchBltMode(hdc, COLORONCOLOR);
  // An image the cache holds is drawn from its DC: it cannot be selected into a second one.
  const HDC cached = CBitmapDCCache::Find(bitmap);
  if (cached != nullptr) {
    DrawImageFrom(hdc, cached, dest, paintRect, source, corners, alpha, fade, hole, tiledX, tiledY);
    return;
  }
  // A memory DC compatible with hdc is used for this call only, with the bitmap selected into it.
  CMemoryDC memoryDC(hdc);
  if (memoryDC.Get() == nullptr) {
    return;
  }
  CSelectObject selectBitmap(memoryDC, bitmap);
  DrawImageFrom(hdc, memoryDC, dest, paintRect, source, corners, alpha, fade, hole, tiledX, tiledY);
}

void CRenderer::DrawImageFrom(HDC hdc, HDC memoryDC, const RECT& dest, const RECT& paintRect, const RECT& source,
                              const RECT& corners, bool alpha, BYTE fade, bool hole, bool tiledX, bool tiledY) {
  // Corners are fitted on a copy, one axis at a time, so that for non-empty rectangles the grid
  // edges below never cross: dx[1] <= dx[2] and sx[1] <= sx[2].
  RECT c = corners;
  FitCornerPair(c.left, c.right, Width(dest), Width(source));
  FitCornerPair(c.top, c.bottom, Height(dest), Height(source));
  // Any per-pixel alpha, or a fade below 255, makes every cell blend.
  const bool blend = alpha || fade < 255;
  const bool noCorners = c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0;

  // Fast path for an opaque, uncut, unscaled image: only the part inside paintRect is copied.
  // Example: dest {10, 10, 110, 60} with paint {0, 0, 50, 50} copies the 40 by 40 block starting
  // at source.left, source.top.
  if (!blend && noCorners && Width(dest) == Width(source) && Height(dest) == Height(source)) {
    RECT visible;
    if (IntersectRect(&visible, &dest, &paintRect)) {
      BitBlt(hdc, visible.left, visible.top, Width(visible), Height(visible), memoryDC,
             source.left + visible.left - dest.left, source.top + visible.top - dest.top, SRCCOPY);
    }
    return;
  }

  const CPartPainter painter(hdc, memoryDC, paintRect, blend, fade);
  // Destination and source edges of the three columns and rows.
  const LONG dx[4] = {dest.left, dest.left + c.left, dest.right - c.right, dest.right};
  const LONG dy[4] = {dest.top, dest.top + c.top, dest.bottom - c.bottom, dest.bottom};
  const LONG sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
  const LONG sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
  // part(column, row) draws one grid cell; columns and rows are numbered 0 to 2 from the top-left.
  auto part = [&](int column, int row) {
    const RECT d = {dx[column], dy[row], dx[column + 1], dy[row + 1]};
    const RECT s = {sx[column], sy[row], sx[column + 1], sy[row + 1]};
    painter.Part(d, s);
  };

  // A hole leaves the centre undrawn, so only the frame appears.
  if (!hole) {
    const RECT d = {dx[1], dy[1], dx[2], dy[2]};
    const RECT s = {sx[1], sy[1], sx[2], sy[2]};
    painter.Centre(d, s, tiledX, tiledY);
  }
  // Corner cells need both adjoining corner sizes and edge cells only their own; Part would drop
  // zero-size cells in any case.
  if (c.left > 0 && c.top > 0) {
    part(0, 0);
  }
  if (c.top > 0) {
    part(1, 0);
  }
  if (c.right > 0 && c.top > 0) {
    part(2, 0);
  }
  if (c.left > 0) {
    part(0, 1);
  }
  if (c.right > 0) {
    part(2, 1);
  }
  if (c.left > 0 && c.bottom > 0) {
    part(0, 2);
  }
  if (c.bottom > 0) {
    part(1, 2);
  }
  if (c.right > 0 && c.bottom > 0) {
    part(2, 2);
  }
}

void CRenderer::DrawColor(HDC hdc, const RECT& rect, DWORD color) {
  // Every colour with a zero alpha byte is at or below 0x00FFFFFF, so fully transparent fills draw
  // nothing.
  if (hdc == nullptr || color <= 0x00FFFFFF) {
    return;
  }
  // One pixel, made once and kept selected in its DC for the run: fills are the most frequent
  // drawing, and making a bitmap and a DC costs far more than blending a small fill.
  static CDibSection pixel(nullptr, 1, 1);
  const HDC pixelDC = CBitmapDCCache::Acquire(pixel.Bitmap());
  if (pixelDC == nullptr) {
    return;
  }
  // The pixel is stored premultiplied: 0x80FF0000 gives alpha 128 and red 255 * 128 / 255 = 128,
  // so the pixel becomes 0x80800000.
  const DWORD alpha = color >> 24;
  const auto premultiply = [alpha](DWORD channel) { return (channel & 0xFF) * alpha / 255; };
  // GdiFlush finishes pending GDI work on the shared pixel before the CPU rewrites it.
  GdiFlush();
  *pixel.Bits() = alpha << 24 | premultiply(color >> 16) << 16 | premultiply(color >> 8) << 8 | premultiply(color);
  const RECT source = {0, 0, 1, 1};
  const RECT corners = {0, 0, 0, 0};
  SetStretchBltMode(hdc, COLORONCOLOR);
  // Drawn as a 1x1 image stretched over rect with per-pixel alpha set, so even an opaque colour
  // goes through Blend.
  DrawImageFrom(hdc, pixelDC, rect, rect, source, corners, true, 255, false, false, false);
}

void CRenderer::DrawGradient(HDC hdc, const RECT& rect, DWORD first, DWORD second, bool vertical, int steps) {
  // Both ends share one alpha, the average of theirs: alphas 0xFF and 0x80 give (255 + 128) / 2 =
  // 191. Beyond this, the alpha bytes of the two colours are not used.
  const BYTE alpha = static_cast<BYTE>(((first >> 24) + (second >> 24)) / 2);
  const int width = Width(rect);
  const int height = Height(rect);
  if (hdc == nullptr || alpha == 0 || width <= 0 || height <= 0) {
    return;
  }
  first = ReplaceBlack(first);
  second = ReplaceBlack(second);
  // Opaque gradients are filled straight into the target.
  if (alpha == 255) {
    FillGradient(hdc, rect, first, second, vertical, steps);
    return;
  }
  // A translucent gradient is drawn opaque into a bitmap of its own and blended as a whole.
  CMemoryDC memoryDC(hdc);
  // The bitmap is rect's size and is filled from 0, 0.
  CDibSection pixels(hdc, width, height);
  if (memoryDC.Get() == nullptr || pixels.Bits() == nullptr) {
    return;
  }
  CSelectObject selectPixels(memoryDC, pixels.Bitmap());
  const RECT area = {0, 0, width, height};
  FillGradient(memoryDC, area, first, second, vertical, steps);
  // GDI fills leave the alpha bytes undefined.
  GdiFlush();
  DWORD* bits = pixels.Bits();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Every pixel is made opaque, so only the constant alpha applies in the blend.
  for (size_t i = 0; i < count; ++i) {
    bits[i] |= 0xFF000000;
  }
  Blend(hdc, rect.left, rect.top, width, height, memoryDC, 0, 0, width, height, alpha);
}

void CRenderer::FillGradient(HDC hdc, const RECT& area, DWORD first, DWORD second, bool vertical, int steps) {
  // GradientFill is used when its entry point is available; otherwise the gradient is built from
  // solid bands.
  GradientFillProc gradientFill = GradientFillEntry();
  if (gradientFill != nullptr) {
    TRIVERTEX vertices[2] = {};
    vertices[0].x = area.left;
    vertices[0].y = area.top;
    // Each 8-bit channel goes in the high byte of the 16-bit COLOR16 range: 0xFF becomes 0xFF00.
    vertices[0].Red = static_cast<COLOR16>(((first >> 16) & 0xFF) << 8);
    vertices[0].Green = static_cast<COLOR16>(((first >> 8) & 0xFF) << 8);
    vertices[0].Blue = static_cast<COLOR16>((first & 0xFF) << 8);
    vertices[0].Alpha = 0xFF00;
    vertices[1].x = area.right;
    vertices[1].y = area.bottom;
    vertices[1].Red = static_cast<COLOR16>(((second >> 16) & 0xFF) << 8);
    vertices[1].Green = static_cast<COLOR16>(((second >> 8) & 0xFF) << 8);
    vertices[1].Blue = static_cast<COLOR16>((second & 0xFF) << 8);
    vertices[1].Alpha = 0xFF00;
    // One rectangle runs from vertex 0 at the top-left (first) to vertex 1 at the bottom-right
    // (second). GRADIENT_FILL_RECT_V puts first at the top; GRADIENT_FILL_RECT_H puts it at the
    // left.
    GRADIENT_RECT mesh = {0, 1};
    gradientFill(hdc, vertices, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    return;
  }
  // steps is rounded down to a power of two from 2 to 64: 10 gives shift 3 and 8 bands, and
  // anything below 4 gives 2 bands.
  const int shift = steps >= 64 ? 6 : steps >= 32 ? 5 : steps >= 16 ? 4 : steps >= 8 ? 3 : steps >= 4 ? 2 : 1;
  const int bands = 1 << shift;
  const int size = vertical ? Height(area) : Width(area);
  for (int i = 0; i < bands; ++i) {
    const auto channel = [&](int bit) {
      // Band i mixes (bands - i) parts of second with i parts of first over 2^shift. Band 0 is
      // pure second, and the last band still holds one part of second.
      return static_cast<BYTE>((((second >> bit) & 0xFF) * (bands - i) + ((first >> bit) & 0xFF) * i) >> shift);
    };
    CGdiOwned<HBRUSH> brush(CreateSolidBrush(RGB(channel(16), channel(8), channel(0))));
    // Bands are counted from the far edge, where the second colour lies.
    const int nearOffset = (size * i) >> shift;
    const int farOffset = (size * (i + 1)) >> shift;
    RECT band = area;
    if (vertical) {
      band.top = area.bottom - farOffset;
      band.bottom = area.bottom - nearOffset;
    } else {
      band.left = area.right - farOffset;
      band.right = area.right - nearOffset;
    }
    FillRect(hdc, &band, brush);
  }
}

void CRenderer::DrawLine(HDC hdc, const RECT& rect, int width, DWORD color, int style) {
  if (hdc == nullptr) {
    return;
  }
  // Declared before the selection guard, so it is destroyed after it; locals are destroyed in
  // reverse order.
  CGdiOwned<HPEN> pen(CreateColorPen(style, width, color));
  if (pen.Get() == nullptr) {
    return;
  }
  CSelectObject selectPen(hdc, pen);
  // LineTo leaves out its end point, so the line runs from the rect's top-left up to, but not
  // including, its bottom-right.
  MoveToEx(hdc, rect.left, rect.top, nullptr);
  LineTo(hdc, rect.right, rect.bottom);
}

void CRenderer::DrawRect(HDC hdc, const RECT& rect, int width, DWORD color, int style) {
  if (hdc == nullptr) {
    return;
  }
  CGdiOwned<HPEN> pen;
  // A one-pixel outline with any non-solid style in the low three bits uses a cosmetic pen from
  // ExtCreatePen. Otherwise, or if that fails, an inside-frame pen keeps the outline within rect.
  if (width == 1 && (style & 7) != 0) {
    LOGBRUSH brush = {BS_SOLID, ToColorRef(ReplaceBlack(color)), 0};
    pen.Reset(ExtCreatePen(PS_COSMETIC | static_cast<DWORD>(style), 1, &brush, 0, nullptr));
  }
  if (pen.Get() == nullptr) {
    pen.Reset(CreateColorPen(style | PS_INSIDEFRAME, width, color));
  }
  if (pen.Get() == nullptr) {
    return;
  }
  CSelectObject selectPen(hdc, pen);
  // The hollow stock brush keeps Rectangle from filling the inside.
  CSelectObject selectBrush(hdc, GetStockObject(HOLLOW_BRUSH));
  Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
}

void CRenderer::DrawRoundRect(HDC hdc, const RECT& rect, int width, int ellipseWidth, int ellipseHeight,
                              DWORD color, int style) {
  if (hdc == nullptr) {
    return;
  }
  // PS_INSIDEFRAME keeps a wide outline inside rect.
  CGdiOwned<HPEN> pen(CreateColorPen(style | PS_INSIDEFRAME, width, color));
  if (pen.Get() == nullptr) {
    return;
  }
  CSelectObject selectPen(hdc, pen);
  CSelectObject selectBrush(hdc, GetStockObject(HOLLOW_BRUSH));
  RoundRect(hdc, rect.left, rect.top, rect.right, rect.bottom, ellipseWidth, ellipseHeight);
}

}  // namespace SkinUI
