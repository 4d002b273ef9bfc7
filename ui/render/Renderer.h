#pragma once

#include <windows.h>

#include "ui/base/UIString.h"
#include "ui/render/ImageAttributeText.h"
#include "ui/render/ImageData.h"

namespace SkinUI {

class IRenderHostUI;

// The framework's drawing and image functions; all static. Its groups are declared in sections
// below and implemented in Renderer*.cpp files, one per group.
class CRenderer {
public:
  // ======== Images: loading and HSL recolouring (RendererImages.cpp, RendererHsl.cpp) ========

  // Resource type that makes LoadImageData build a one-pixel image from a hexadecimal colour
  // name ("#AARRGGBB" or "AARRGGBB").
  static const wchar_t* const kColorType;

  // Loads and decodes an image into a new record, or null. `name` is a text or an integer
  // resource id (MAKEINTRESOURCEW); `type` is a resource type, null for files and archive
  // entries, or kColorType. Opaque pixels equal to `mask` (0xAARRGGBB) become transparent.
  static ImageData* LoadImageData(const wchar_t* name, const wchar_t* type = nullptr, DWORD mask = 0);
  // A new record from width * height pixels in blue, green, red, alpha order, or null.
  static ImageData* LoadImageFromPixels(const void* pixels, int width, int height);
  // A new record of `image` at width x height, resampled with a tent filter on its premultiplied
  // pixels (each source pixel weighs in; nothing is repeated or dropped), or null.
  static ImageData* ScaleImage(const ImageData* image, int width, int height);
  // Deletes the bitmap and unadjustedBits, and the record itself when deleteRecord is set.
  static void FreeImageData(ImageData* image, bool deleteRecord = true);

  // Recolours bits from unadjustedBits with the shift (hue 0-360, 180 = unchanged; saturation
  // and lightness in percent, 100 = unchanged). Only for images with useHsl set.
  static void AdjustImageHsl(bool useHsl, ImageData* image, int hue, int saturation, int lightness);
  // Hue in degrees, saturation and lightness 0 to 1, of a colour 0xAARRGGBB.
  static void RgbToHsl(DWORD color, float* hue, float* saturation, float* lightness);
  // Writes the colour channels of *color; its alpha stays as it was.
  static void HslToRgb(DWORD* color, float hue, float saturation, float lightness);

  // ======== Drawing: images, fills and outlines (RendererDraw.cpp) ========
  // All rectangles are in the device context's logical coordinates. Colours are 0xAARRGGBB.

  // Loads the described image on first use (through the host's cache) and draws it into
  // `itemRect`, touching only what lies in `paintRect`. A null `hdc` only loads. False when the
  // image cannot be had; a failed load is not retried until the description is cleared.
  static bool DrawImageSpec(HDC hdc, IRenderHostUI* host, const RECT& itemRect, const RECT& paintRect,
                            ImageDrawSpec& spec);
  // Draws `source` of `bitmap` into `dest` as a nine-grid (corner columns and rows unscaled),
  // with per-pixel alpha when `alpha`, a constant alpha `fade`, the centre left out (`hole`) or
  // tiled on either or both axes. Parts outside `paintRect` are skipped.
  static void DrawImage(HDC hdc, HBITMAP bitmap, const RECT& dest, const RECT& paintRect, const RECT& source,
                        const RECT& corners, bool alpha, BYTE fade = 255, bool hole = false, bool tiledX = false,
                        bool tiledY = false);
  // Blends the colour over the rectangle; a colour with alpha 0 draws nothing.
  static void DrawColor(HDC hdc, const RECT& rect, DWORD color);
  // From `first` at the left (top when vertical) to `second` at the right (bottom); the mean of
  // the two alphas is the constant alpha of the whole gradient.
  static void DrawGradient(HDC hdc, const RECT& rect, DWORD first, DWORD second, bool vertical, int steps);
  // From (left, top) to (right, bottom). Pen styles are the system's PS_ values.
  static void DrawLine(HDC hdc, const RECT& rect, int width, DWORD color, int style = PS_SOLID);
  static void DrawRect(HDC hdc, const RECT& rect, int width, DWORD color, int style = PS_SOLID);
  static void DrawRoundRect(HDC hdc, const RECT& rect, int width, int ellipseWidth, int ellipseHeight, DWORD color,
                            int style = PS_SOLID);

  // 0xAARRGGBB to a GDI colour reference; alpha is dropped.
  static COLORREF ToColorRef(DWORD color);
  // 0 and 0xFF000000 become 0xFF000001: pure black is drawn as blue 1.
  static DWORD ReplaceBlack(DWORD color);

  // ======== Entry points of "msimg32.dll" (RendererBlend.cpp) ========

  typedef BOOL(WINAPI* AlphaBlendProc)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
  typedef BOOL(WINAPI* GradientFillProc)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
  // Looked up once, on first use; null when missing.
  static AlphaBlendProc AlphaBlendEntry();
  static GradientFillProc GradientFillEntry();
  // Replaces the looked-up entry points (null stands for missing) until
  // RestoreSystemEntryPoints, so that the software fallbacks can run where the library exists.
  static void OverrideSystemEntryPoints(AlphaBlendProc alphaBlend, GradientFillProc gradientFill);
  static void RestoreSystemEntryPoints();

  // AlphaBlend (source-over, per-pixel alpha on, constant alpha given), or the software
  // blend when the entry point is missing. Source pixels are premultiplied.
  static void Blend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, BYTE constantAlpha);
  static void SoftwareBlend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                            int sourceWidth, int sourceHeight, BYTE constantAlpha);

  // ======== Text (RendererText.cpp, HtmlTextLayout.cpp) ========
  // `font` is a font id of the host (-1: its default font); `style` holds DT_ flags.

  // DrawTextW with the host's font and the colour; ampersands are drawn as they are.
  static void DrawPlainText(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color, int font,
                            UINT style);
  // Lays out and draws text with the framework's markup. `linkRects` and `linkTargets` have
  // room for `linkCount` entries on entry; on return `linkCount` is the number filled. With
  // DT_CALCRECT nothing is drawn and `rect` shrinks to the text.
  static void DrawHtmlText(HDC hdc, IRenderHostUI* host, RECT& rect, const wchar_t* text, DWORD color,
                           RECT* linkRects, CUIString* linkTargets, int& linkCount, int font, UINT style);

private:
  // ======== Drawing ========
  // DrawImage from a DC that already holds the bitmap.
  static void DrawImageFrom(HDC hdc, HDC memoryDC, const RECT& dest, const RECT& paintRect, const RECT& source,
                            const RECT& corners, bool alpha, BYTE fade, bool hole, bool tiledX, bool tiledY);
  // The opaque gradient of DrawGradient, with GradientFill or in bands without it.
  static void FillGradient(HDC hdc, const RECT& area, DWORD first, DWORD second, bool vertical, int steps);
};

}  // namespace SkinUI
