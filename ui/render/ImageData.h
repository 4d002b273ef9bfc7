#pragma once

#include <windows.h>

#include "ui/base/UIString.h"

namespace SkinUI {

// One decoded image: premultiplied 32-bit pixels (bytes blue, green, red, alpha) in a top-down
// DIB section. Made by CRenderer::LoadImageData / LoadImageFromPixels; whoever holds the record
// releases it with CRenderer::FreeImageData, which deletes the bitmap and unadjustedBits.
struct ImageData {
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;  // the DIB section's memory, width * height * 4 bytes
  // malloc'd copy of the pixels as loaded, kept only while useHsl is set, so that recolouring
  // always starts from the loaded pixels.
  BYTE* unadjustedBits = nullptr;
  int width = 0;
  int height = 0;
  bool hasAlpha = false;
  bool useHsl = false;
  CUIString resourceType;  // empty for files and archive entries
  DWORD mask = 0;          // colour key given at load
};

}  // namespace SkinUI
