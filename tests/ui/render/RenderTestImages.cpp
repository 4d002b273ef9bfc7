/*
 * Builds test images from a per-pixel function and defines coordinate pixels that record their own
 * source column and row, so a test can tell where in the image each drawn pixel came from. A
 * coordinate pixel is opaque with blue 0x40 and red and green of 8*n+4; SourceX and SourceY undo
 * that or give -1.
 */
#include "tests/ui/render/RenderTestImages.h"

#include <vector>

namespace rendertest {

ImagePtr MakeImage(int width, int height, const std::function<DWORD(int x, int y)>& pixel) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
    }
  }
  return ImagePtr(SkinUI::CRenderer::LoadImageFromPixels(pixels.data(), width, height));
}

DWORD CoordinatePixel(int x, int y) {
  return 0xFF000000 | static_cast<DWORD>(8 * x + 4) << 16 | static_cast<DWORD>(8 * y + 4) << 8 | 0x40;
}

int SourceX(DWORD pixel) {
  const int red = static_cast<int>((pixel >> 16) & 0xFF);
  // Column 31 gives red 252; a value not of the form 8n+4, such as a blended one, gives -1.
  return (pixel >> 24) == 0xFF && (pixel & 0xFF) == 0x40 && red % 8 == 4 ? red / 8 : -1;
}

int SourceY(DWORD pixel) {
  const int green = static_cast<int>((pixel >> 8) & 0xFF);
  return (pixel >> 24) == 0xFF && (pixel & 0xFF) == 0x40 && green % 8 == 4 ? green / 8 : -1;
}

}  // namespace rendertest
