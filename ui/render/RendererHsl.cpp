/*
 * Converts 0xAARRGGBB colours to and from hue, saturation and lightness, and re-tints images with
 * them. AdjustImageHsl always starts from the image's unadjusted copy. It either restores that
 * copy, or writes each pixel with its hue shifted by hue - 180 degrees and its saturation and
 * lightness scaled by percentages. Because of this, repeated adjustments never build on each
 * other.
 */
#include <string.h>

#include "ui/render/Renderer.h"

namespace SkinUI {

namespace {

float Channel(DWORD color, int shift) {
  return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

float HueToChannel(float p, float q, float t) {
  while (t < 0.0f) t += 1.0f;
  while (t > 1.0f) t -= 1.0f;
  if (6.0f * t < 1.0f) return p + (q - p) * 6.0f * t;
  if (2.0f * t < 1.0f) return q;
  if (3.0f * t < 2.0f) return p + (q - p) * 6.0f * (2.0f / 3.0f - t);
  return p;
}

// Clamps to 0..255 and truncates: 0.999 gives 254.
DWORD ToByte(float value) {
  float scaled = value * 255.0f;
  if (scaled < 0.0f) scaled = 0.0f;
  if (scaled > 255.0f) scaled = 255.0f;
  return static_cast<DWORD>(scaled);
}

// Hue 180 with 100 percent saturation and lightness leaves every colour unchanged.
bool IsNeutralShift(int hue, int saturation, int lightness) {
  return hue == 180 && saturation == 100 && lightness == 100;
}

DWORD ShiftColor(DWORD color, int hue, int saturation, int lightness) {
  float h, s, l;
  CRenderer::RgbToHsl(color, &h, &s, &l);
  h += static_cast<float>(hue - 180);
  // Negative hues wrap round: hue 0 moves pure red (0) by -180 to 180, which HslToRgb turns into
  // cyan.
  if (h <= 0.0f) {
    h += 360.0f;
  }
  s = s * saturation / 100.0f;
  l = l * lightness / 100.0f;
  CRenderer::HslToRgb(&color, h, s, l);
  return color;
}

}  // namespace

// Hue comes out in degrees from 0 up to but not including 360, and saturation and lightness from 0
// to 1; greys get hue and saturation 0.
void CRenderer::RgbToHsl(DWORD color, float* hue, float* saturation, float* lightness) {
  const float r = Channel(color, 16);
  const float g = Channel(color, 8);
  const float b = Channel(color, 0);
  const float maxValue = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const float minValue = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const float l = (maxValue + minValue) / 2.0f;
  float h = 0.0f;
  float s = 0.0f;
  if (maxValue != minValue) {
    const float d = maxValue - minValue;
    if (r == minValue) {
      h = 3.0f - (g - b) / d;
    } else if (g != minValue) {
      h = 1.0f - (r - g) / d;
    } else {
      h = 5.0f - (b - r) / d;
    }
    if (h >= 6.0f) {
      h -= 6.0f;
    }
    h *= 60.0f;
    s = (2.0f * l <= 1.0f) ? d / (maxValue + minValue) : d / (2.0f - maxValue - minValue);
  }
  *hue = h;
  *saturation = s;
  *lightness = l;
}

void CRenderer::HslToRgb(DWORD* color, float hue, float saturation, float lightness) {
  const float q = (2.0f * lightness < 1.0f) ? (1.0f + saturation) * lightness
                                            : lightness + saturation - lightness * saturation;
  const float p = 2.0f * lightness - q;
  const float h = hue / 360.0f;
  const DWORD r = ToByte(HueToChannel(p, q, h + 1.0f / 3.0f));
  const DWORD g = ToByte(HueToChannel(p, q, h));
  const DWORD b = ToByte(HueToChannel(p, q, h - 1.0f / 3.0f));
  *color = (*color & 0xFF000000) | (r << 16) | (g << 8) | b;
}

void CRenderer::AdjustImageHsl(bool useHsl, ImageData* image, int hue, int saturation, int lightness) {
  // Needs an image flagged for HSL that holds its bitmap and both its current and unadjusted
  // pixels; otherwise nothing changes.
  if (image == nullptr || !image->useHsl || image->bitmap == nullptr || image->bits == nullptr ||
      image->unadjustedBits == nullptr) {
    return;
  }
  const size_t count = static_cast<size_t>(image->width) * image->height;
  if (!useHsl || IsNeutralShift(hue, saturation, lightness)) {
    // A false useHsl or a neutral shift restores the unadjusted pixels, width * height * 4 bytes.
    memcpy(image->bits, image->unadjustedBits, count * 4);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    DWORD pixel;
    // Pixels pass through memcpy, so the byte buffers need no DWORD alignment.
    memcpy(&pixel, image->unadjustedBits + i * 4, 4);
    pixel = ShiftColor(pixel, hue, saturation, lightness);
    memcpy(image->bits + i * 4, &pixel, 4);
  }
}

}  // namespace SkinUI
