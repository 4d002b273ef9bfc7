#pragma once

#include <windows.h>

#include "ui/core/ImageData.h"
#include "ui/core/ImageDrawSpec.h"

namespace SkinUI {

class CPaintHost;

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
  // Deletes the bitmap and unadjustedBits, and the record itself when deleteRecord is set.
  static void FreeImageData(ImageData* image, bool deleteRecord = true);

  // Recolours bits from unadjustedBits with the shift (hue 0-360, 180 = unchanged; saturation
  // and lightness in percent, 100 = unchanged). Only for images with useHsl set.
  static void AdjustImageHsl(bool useHsl, ImageData* image, int hue, int saturation, int lightness);
  // Hue in degrees, saturation and lightness 0 to 1, of a colour 0xAARRGGBB.
  static void RgbToHsl(DWORD color, float* hue, float* saturation, float* lightness);
  // Writes the colour channels of *color; its alpha stays as it was.
  static void HslToRgb(DWORD* color, float hue, float saturation, float lightness);

  // ======== Pending: drawing, until it lands (ui/controls/PendingHostCalls.cpp) ========
  static bool DrawImageSpec(HDC hdc, CPaintHost* host, const RECT& itemRect, const RECT& paintRect,
                            ImageDrawSpec& spec);
  static void DrawColor(HDC hdc, const RECT& rect, DWORD color);
  static void DrawGradient(HDC hdc, const RECT& rect, DWORD first, DWORD second, bool vertical, int steps);
  static void DrawLine(HDC hdc, const RECT& rect, int width, DWORD color, int style = PS_SOLID);
  static void DrawRect(HDC hdc, const RECT& rect, int width, DWORD color, int style = PS_SOLID);
  static void DrawRoundRect(HDC hdc, const RECT& rect, int width, int ellipseWidth, int ellipseHeight, DWORD color,
                            int style = PS_SOLID);
};

}  // namespace SkinUI
