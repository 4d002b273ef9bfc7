/*
 * Builds ImageData records backed by 32-bit top-down DIB sections that hold premultiplied blue,
 * green, red, alpha pixels. LoadImageData finds the encoded bytes in a typed module resource, a
 * file under the resource folder or the skin archive, then in the name taken as a plain path. It
 * decodes them with stb_image, and BuildImage converts the RGBA result. The colour type instead
 * builds a one-pixel image from a hex name. ScaleImage makes a resized copy with a separable tent
 * filter. FreeImageData releases the bitmap, after removing it from the DC cache, then the
 * unadjusted copy, and optionally the record.
 */
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <cmath>
#include <new>
#include <vector>

#include "stb_image.h"
#include "ui/base/AttributeValues.h"
#include "ui/markup/ResourceBytes.h"
#include "ui/markup/ResourceSettings.h"
#include "ui/markup/SkinArchive.h"
#include "ui/render/BitmapDCCache.h"
#include "ui/render/GdiGuards.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

// A pseudo resource type: with it, LoadImageData reads the name as a hex colour instead of looking
// up any data.
const wchar_t* const CRenderer::kColorType = L"*COLOR*";

namespace {

// stb_image takes the encoded size as an int.
const size_t kMaxEncodedSize = INT_MAX;

bool IsColorType(const wchar_t* type) {
  // Integer resource types are not strings, so they are filtered out before wcscmp reads them.
  return type != nullptr && !IS_INTRESOURCE(type) && wcscmp(type, CRenderer::kColorType) == 0;
}

// Fills bytes with a copy of the named resource from the configured resource module. It leaves
// bytes empty when the resource is missing, has size zero, or cannot be loaded or allocated.
void CopyTypedResource(const wchar_t* name, const wchar_t* type, CResourceBytes& bytes) {
  const HINSTANCE instance = CResourceSettings::Process().ResourceInstance();
  const HRSRC resource = FindResourceW(instance, name, type);
  if (resource == nullptr) {
    return;
  }
  const DWORD size = SizeofResource(instance, resource);
  const HGLOBAL loaded = LoadResource(instance, resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data != nullptr && size > 0 && bytes.Allocate(size)) {
    memcpy(bytes.Data(), data, size);
  }
}

void ReadFromArchive(const wchar_t* name, CResourceBytes& bytes) {
  const CResourceSettings& settings = CResourceSettings::Process();
  CSkinArchive* archive = nullptr;
  CSkinArchive* openedHere = nullptr;
  // A cached archive is borrowed and stays open; an archive opened here is deleted before
  // returning.
  if (settings.IsResourceArchiveCached()) {
    archive = settings.CachedResourceArchive();
  } else {
    const CUIString path = settings.ResourceFolder() + settings.ResourceArchiveName();
    openedHere = CSkinArchive::OpenFile(path, settings.ResourceArchivePassword());
    archive = openedHere;
  }
  if (archive != nullptr) {
    ReadArchiveEntry(*archive, name, kMaxEncodedSize, bytes);
  }
  delete openedHere;
}

// 32-bit top-down DIB section of width x height, or null.
HBITMAP CreateDib(int width, int height, BYTE** bits) {
  *bits = nullptr;
  // Refuses images whose 4-byte pixels would exceed INT_MAX bytes; the product is computed in 64
  // bits.
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height * 4 > INT_MAX) {
    return nullptr;
  }
  // A negative height makes the DIB top-down, so row 0 is the top row.
  BITMAPINFO info = Dib32Info(width, -height);
  void* memory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (bitmap == nullptr || memory == nullptr) {
    if (bitmap != nullptr) {
      DeleteObject(bitmap);
    }
    return nullptr;
  }
  *bits = static_cast<BYTE*>(memory);
  return bitmap;
}

// Builds the record from source pixels in red, green, blue, alpha order (rgba) or blue,
// green, red, alpha order: colour channels premultiplied where alpha is below 255, and, with
// useMask, pixels equal to the mask cleared.
ImageData* BuildImage(const BYTE* source, bool rgba, int width, int height, bool useMask, DWORD mask) {
  BYTE* bits = nullptr;
  const HBITMAP bitmap = CreateDib(width, height, &bits);
  if (bitmap == nullptr) {
    return nullptr;
  }
  ImageData* image = new (std::nothrow) ImageData;
  if (image == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  const size_t count = static_cast<size_t>(width) * height;
  const int red = rgba ? 0 : 2;
  const int blue = rgba ? 2 : 0;
  // hasAlpha ends true when any pixel is not fully opaque or matches the mask.
  bool hasAlpha = false;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* in = source + i * 4;
    BYTE* out = bits + i * 4;
    // Premultiplied by integer division: alpha 128 with a channel of 200 stores 200 * 128 / 255 =
    // 100.
    const unsigned alpha = in[3];
    out[3] = static_cast<BYTE>(alpha);
    if (alpha == 255) {
      out[0] = in[blue];
      out[1] = in[1];
      out[2] = in[red];
    } else {
      out[0] = static_cast<BYTE>(in[blue] * alpha / 255);
      out[1] = static_cast<BYTE>(in[1] * alpha / 255);
      out[2] = static_cast<BYTE>(in[red] * alpha / 255);
      hasAlpha = true;
    }
    if (useMask) {
      DWORD pixel;
      // The mask is compared with the output pixel read as a DWORD, so on little-endian Windows it
      // matches the premultiplied colour written as 0xAARRGGBB.
      memcpy(&pixel, out, 4);
      if (pixel == mask) {
        memset(out, 0, 4);
        hasAlpha = true;
      }
    }
  }
  image->bitmap = bitmap;
  image->bits = bits;
  image->width = width;
  image->height = height;
  image->hasAlpha = hasAlpha;
  image->mask = mask;
  return image;
}

}  // namespace

ImageData* CRenderer::LoadImageData(const wchar_t* name, const wchar_t* type, DWORD mask) {
  if (name == nullptr) {
    return nullptr;
  }
  // Integer resource IDs can only be found as module resources.
  const bool nameIsText = !IS_INTRESOURCE(name);
  if (IsColorType(type)) {
    if (!nameIsText) {
      return nullptr;
    }
    const DWORD color = ParseHexColor(name);
    // The colour is split into red, green, blue, alpha bytes to match the rgba order given to
    // BuildImage.
    const BYTE pixel[4] = {static_cast<BYTE>(color >> 16), static_cast<BYTE>(color >> 8),
                           static_cast<BYTE>(color), static_cast<BYTE>(color >> 24)};
    ImageData* image = BuildImage(pixel, true, 1, 1, true, mask);
    if (image != nullptr) {
      image->resourceType = type;
    }
    return image;
  }

  const CResourceSettings& settings = CResourceSettings::Process();
  CResourceBytes bytes;
  // A given type reads only the module resource. Without a type, a text name is read from the
  // resource folder when no archive is named, and from the archive otherwise. A text name that
  // finds nothing is then tried as a path by itself. An integer name without a type finds no bytes
  // and returns null.
  if (type != nullptr) {
    CopyTypedResource(name, type, bytes);
  } else if (nameIsText && settings.ResourceArchiveName().IsEmpty()) {
    const CUIString path = settings.ResourceFolder() + name;
    ReadWholeFile(path, kMaxEncodedSize, bytes);
  } else if (nameIsText) {
    ReadFromArchive(name, bytes);
  }
  if (bytes.Data() == nullptr && nameIsText) {
    ReadWholeFile(name, kMaxEncodedSize, bytes);
  }
  if (bytes.Data() == nullptr) {
    return nullptr;
  }

  int width = 0;
  int height = 0;
  int channels = 0;
  // Four channels are always requested, so grey, grey-alpha and RGB files all arrive as RGBA.
  stbi_uc* pixels = stbi_load_from_memory(bytes.Data(), static_cast<int>(bytes.Size()), &width, &height, &channels, 4);
  // The encoded bytes are released as soon as decoding ends.
  bytes.Release();
  if (pixels == nullptr) {
    return nullptr;
  }
  ImageData* image = BuildImage(pixels, true, width, height, true, mask);
  stbi_image_free(pixels);
  // resourceType is set only for text types.
  if (image != nullptr && type != nullptr && !IS_INTRESOURCE(type)) {
    image->resourceType = type;
  }
  return image;
}

// The caller's pixels are in blue, green, red, alpha order; they are premultiplied here, and no
// mask applies.
ImageData* CRenderer::LoadImageFromPixels(const void* pixels, int width, int height) {
  if (pixels == nullptr) {
    return nullptr;
  }
  return BuildImage(static_cast<const BYTE*>(pixels), false, width, height, false, 0);
}

namespace {

// One destination pixel's share of the source pixels along one axis.
struct FilterTap {
  int first = 0;              // first source index
  std::vector<float> weights;  // of first, first + 1, ...; they sum to 1
};

// A tent filter as wide as one source pixel when enlarging and as one destination pixel when
// reducing, so that every source pixel counts (no nearest-neighbour dropouts or blocks).
std::vector<FilterTap> FilterTaps(int sourceSize, int destSize) {
  std::vector<FilterTap> taps(static_cast<size_t>(destSize));
  // Example, enlarging 2 pixels to 4: scale 0.5 and support 1. Destination pixel 1 has centre 0.25
  // and takes source pixels 0 and 1 with weights 0.75 and 0.25.
  const double scale = static_cast<double>(sourceSize) / destSize;
  const double support = scale > 1.0 ? scale : 1.0;
  for (int d = 0; d < destSize; ++d) {
    const double centre = (d + 0.5) * scale - 0.5;
    // The +1 and -1 skip source pixels at exactly the support distance, whose weight would be 0.
    int low = static_cast<int>(std::floor(centre - support)) + 1;
    int high = static_cast<int>(std::ceil(centre + support)) - 1;
    if (low < 0) low = 0;
    if (high > sourceSize - 1) high = sourceSize - 1;
    FilterTap& tap = taps[static_cast<size_t>(d)];
    tap.first = low;
    double sum = 0.0;
    for (int i = low; i <= high; ++i) {
      double w = 1.0 - (i > centre ? i - centre : centre - i) / support;
      if (w < 0.0) w = 0.0;
      tap.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum <= 0.0) {
      // The centre lies beyond the edge: the nearest pixel alone.
      tap.first = centre < 0 ? 0 : sourceSize - 1;
      tap.weights.assign(1, 1.0f);
      sum = 1.0;
    }
    // Normalising makes the weights sum to 1 even where an edge cut the tent short.
    for (float& w : tap.weights) w = static_cast<float>(w / sum);
  }
  return taps;
}

}  // namespace

ImageData* CRenderer::ScaleImage(const ImageData* image, int width, int height) {
  if (image == nullptr || image->bits == nullptr || image->width <= 0 || image->height <= 0 || width <= 0 ||
      height <= 0) {
    return nullptr;
  }
  BYTE* bits = nullptr;
  const HBITMAP bitmap = CreateDib(width, height, &bits);
  if (bitmap == nullptr) {
    return nullptr;
  }
  ImageData* scaled = new (std::nothrow) ImageData;
  if (scaled == nullptr) {
    DeleteObject(bitmap);
    return nullptr;
  }
  // Premultiplied channels filter without dark fringes; horizontally first, into floats.
  const int sw = image->width;
  const int sh = image->height;
  const std::vector<FilterTap> columns = FilterTaps(sw, width);
  const std::vector<FilterTap> rows = FilterTaps(sh, height);
  // Intermediate buffer of destination width by source height, with four float channels per pixel.
  std::vector<float> across(static_cast<size_t>(width) * sh * 4, 0.0f);
  for (int y = 0; y < sh; ++y) {
    const BYTE* in = image->bits + static_cast<size_t>(y) * sw * 4;
    float* out = &across[static_cast<size_t>(y) * width * 4];
    for (int x = 0; x < width; ++x) {
      const FilterTap& tap = columns[static_cast<size_t>(x)];
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const BYTE* p = in + (static_cast<size_t>(tap.first) + k) * 4;
        for (int c = 0; c < 4; ++c) out[x * 4 + c] += tap.weights[k] * p[c];
      }
    }
  }
  bool hasAlpha = false;
  for (int y = 0; y < height; ++y) {
    const FilterTap& tap = rows[static_cast<size_t>(y)];
    BYTE* out = bits + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (size_t k = 0; k < tap.weights.size(); ++k) {
        const float* p = &across[((static_cast<size_t>(tap.first) + k) * width + x) * 4];
        for (int c = 0; c < 4; ++c) sum[c] += tap.weights[k] * p[c];
      }
      // Sums are rounded to the nearest byte, and each colour channel is capped at the alpha so
      // the output stays valid premultiplied data.
      int alpha = static_cast<int>(sum[3] + 0.5f);
      alpha = alpha > 255 ? 255 : (alpha < 0 ? 0 : alpha);
      for (int c = 0; c < 3; ++c) {
        int v = static_cast<int>(sum[c] + 0.5f);
        v = v < 0 ? 0 : (v > alpha ? alpha : v);  // premultiplied: never above alpha
        out[x * 4 + c] = static_cast<BYTE>(v);
      }
      out[x * 4 + 3] = static_cast<BYTE>(alpha);
      hasAlpha = hasAlpha || alpha != 255;
    }
  }
  scaled->bitmap = bitmap;
  scaled->bits = bits;
  scaled->width = width;
  scaled->height = height;
  // The copy also keeps the source's alpha flag, mask and resource type.
  scaled->hasAlpha = hasAlpha || image->hasAlpha;
  scaled->resourceType = image->resourceType;
  scaled->mask = image->mask;
  return scaled;
}

void CRenderer::FreeImageData(ImageData* image, bool deleteRecord) {
  if (image == nullptr) {
    return;
  }
  if (image->bitmap != nullptr) {
    CBitmapDCCache::Release(image->bitmap);  // a bitmap still selected cannot be deleted
    DeleteObject(image->bitmap);
  }
  // unadjustedBits is released with free, so it must come from malloc, calloc or realloc. bits
  // belongs to the DIB section and went with DeleteObject.
  free(image->unadjustedBits);
  image->bitmap = nullptr;
  image->bits = nullptr;
  image->unadjustedBits = nullptr;
  // With deleteRecord false, the emptied record is left for the caller.
  if (deleteRecord) {
    delete image;
  }
}

}  // namespace SkinUI
