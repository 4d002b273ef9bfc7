/*
 * Gives the renderer msimg32's AlphaBlend and GradientFill entry points, looked up once and
 * replaceable by an override. Blend uses AlphaBlend when it has the entry point. Otherwise it
 * falls back to SoftwareBlend, which copies the stretched source and the destination area into two
 * 32-bit DIB sections. It then blends them pixel by pixel in memory and copies the result back.
 */
#include "ui/base/SystemLibrary.h"
#include "ui/render/GdiGuards.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

namespace {

struct EntryPoints {
  CRenderer::AlphaBlendProc alphaBlend;
  CRenderer::GradientFillProc gradientFill;
};

const EntryPoints& SystemEntryPoints() {
  // A function-local static: resolved once, safely even when two threads get here first.
  static const EntryPoints points = [] {
    EntryPoints resolved = {nullptr, nullptr};
    HMODULE library = LoadSystemLibrary(L"msimg32.dll");  // kept loaded for the run
    if (library != nullptr) {
      resolved.alphaBlend = reinterpret_cast<CRenderer::AlphaBlendProc>(
          reinterpret_cast<void*>(GetProcAddress(library, "AlphaBlend")));
      resolved.gradientFill = reinterpret_cast<CRenderer::GradientFillProc>(
          reinterpret_cast<void*>(GetProcAddress(library, "GradientFill")));
    }
    return resolved;
  }();
  return points;
}

// While this is set, every caller gets the override pair, nulls included, so a null override
// forces the fallbacks.
bool g_overridden = false;
EntryPoints g_override = {nullptr, nullptr};

// Blends one byte channel. For example, with s=200, d=100, constantAlpha 255 and inverse 127,
// (51000+12700+127)/255 gives 250; the +127 rounds to nearest.
BYTE Mix(DWORD source, DWORD dest, int shift, DWORD constantAlpha, DWORD inverse) {
  const DWORD s = (source >> shift) & 0xFF;
  const DWORD d = (dest >> shift) & 0xFF;
  const DWORD value = (s * constantAlpha + d * inverse + 127) / 255;
  return static_cast<BYTE>(value > 255 ? 255 : value);
}

}  // namespace

CRenderer::AlphaBlendProc CRenderer::AlphaBlendEntry() {
  return g_overridden ? g_override.alphaBlend : SystemEntryPoints().alphaBlend;
}

CRenderer::GradientFillProc CRenderer::GradientFillEntry() {
  return g_overridden ? g_override.gradientFill : SystemEntryPoints().gradientFill;
}

void CRenderer::OverrideSystemEntryPoints(AlphaBlendProc alphaBlend, GradientFillProc gradientFill) {
  g_override.alphaBlend = alphaBlend;
  g_override.gradientFill = gradientFill;
  g_overridden = true;
}

void CRenderer::RestoreSystemEntryPoints() {
  g_overridden = false;
}

void CRenderer::Blend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                      int sourceWidth, int sourceHeight, BYTE constantAlpha) {
  AlphaBlendProc alphaBlend = AlphaBlendEntry();
  if (alphaBlend != nullptr) {
    // The last field, AC_SRC_ALPHA, turns on the per-pixel alpha of the source on top of the
    // constant alpha.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, constantAlpha, AC_SRC_ALPHA};
    alphaBlend(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, blend);
    return;
  }
  SoftwareBlend(dest, x, y, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, constantAlpha);
}

// Source pixels are premultiplied, as AlphaBlend expects them: the source's colour is scaled by
// the constant alpha only, the destination by one minus the effective source alpha.
void CRenderer::SoftwareBlend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, BYTE constantAlpha) {
  // A zero or negative size on either side draws nothing.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    return;
  }
  CMemoryDC sourceDC(dest);
  CMemoryDC destDC(dest);
  CDibSection sourcePixels(dest, width, height);
  CDibSection destPixels(dest, width, height);
  if (sourceDC.Get() == nullptr || destDC.Get() == nullptr || sourcePixels.Bits() == nullptr ||
      destPixels.Bits() == nullptr) {
    return;
  }
  CSelectObject selectSource(sourceDC, sourcePixels.Bitmap());
  CSelectObject selectDest(destDC, destPixels.Bitmap());
  SetStretchBltMode(sourceDC, COLORONCOLOR);
  // Stretching the source to the destination size makes pixel i of both buffers cover the same
  // spot. COLORONCOLOR drops or repeats pixels instead of blending them.
  StretchBlt(sourceDC, 0, 0, width, height, source, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
  BitBlt(destDC, 0, 0, width, height, dest, x, y, SRCCOPY);
  // GDI may batch its calls; flushing makes the copied pixels visible before the bits are read
  // directly.
  GdiFlush();

  const DWORD* s = sourcePixels.Bits();
  DWORD* d = destPixels.Bits();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (size_t i = 0; i < count; ++i) {
    // For example, a source alpha of 255 with a constant alpha of 128 gives (32640+127)/255 = 128,
    // so the destination keeps 127/255 of its value.
    const DWORD sourceAlpha = ((s[i] >> 24) * constantAlpha + 127) / 255;
    const DWORD inverse = 255 - sourceAlpha;
    // Alpha is blended by the same formula as the three colour channels.
    d[i] = static_cast<DWORD>(Mix(s[i], d[i], 0, constantAlpha, inverse)) |
           static_cast<DWORD>(Mix(s[i], d[i], 8, constantAlpha, inverse)) << 8 |
           static_cast<DWORD>(Mix(s[i], d[i], 16, constantAlpha, inverse)) << 16 |
           static_cast<DWORD>(Mix(s[i], d[i], 24, constantAlpha, inverse)) << 24;
  }
  // Writes the blended pixels back over the same destination rectangle that was read.
  BitBlt(dest, x, y, width, height, destDC, 0, 0, SRCCOPY);
}

}  // namespace SkinUI
