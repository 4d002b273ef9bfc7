#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"

namespace rendertest {

struct ImageDeleter {
  void operator()(SkinUI::ImageData* image) const { SkinUI::CRenderer::FreeImageData(image, true); }
};
using ImagePtr = std::unique_ptr<SkinUI::ImageData, ImageDeleter>;

// An image from straight (not premultiplied) 0xAARRGGBB pixels.
ImagePtr MakeImage(int width, int height, const std::function<DWORD(int x, int y)>& pixel);

// Opaque pixels that tell where they came from: red = 8 * x + 4, green = 8 * y + 4.
DWORD CoordinatePixel(int x, int y);
// The source column and row of a coordinate pixel, or -1 for a pixel that is none.
int SourceX(DWORD pixel);
int SourceY(DWORD pixel);

}  // namespace rendertest
