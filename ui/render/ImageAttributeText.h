#pragma once

#include <windows.h>

#include "ui/base/UIGeometry.h"
#include "ui/base/UIString.h"

namespace SkinUI {

struct ImageData;

// A parsed image attribute text (a plain image name, or pairs such as
// file='img/a.png' corner='4,4,4,4' fade='128') with the image it names. Owned by the control or
// host whose attribute it is; `image` belongs to the host's image cache.
struct ImageDrawSpec {
  CUIString attributeText;
  CUIString imageName;  // found by the last parse
  bool loadTried = false;
  ImageData* image = nullptr;
  CUIRect destOffsets;  // relative to the item's left/top; all zero: the whole item
  CUIRect sourceRect;   // all zero: the whole bitmap
  CUIRect corners;      // nine-grid column widths and row heights kept unscaled
  BYTE fade = 255;
  bool hole = false;
  bool tiledX = false;
  bool tiledY = false;

  // Back to the cleared state: empty texts, no image, zero rectangles, fade 255, flags off.
  void Clear();
  // Clear and take a new attribute text; the next DrawImageSpec parses and loads it.
  void SetAttributeText(const wchar_t* text);
};

// Where the image of an attribute text comes from.
struct ImageLoadInfo {
  CUIString name;
  CUIString type;      // the resource type to load with, meaningful only when `typed`
  bool typed = false;  // a "res" or "color" key was seen
  DWORD mask = 0;
  bool hsl = false;
};

// Parses an image attribute text: the image source into `load` and, when `spec` is given, the
// drawing fields into it (fields whose keys are absent keep their values). Reads no further than
// the terminating zero; a text that breaks the grammar ends the parse where it breaks.
void ParseImageAttributes(const wchar_t* text, ImageLoadInfo& load, ImageDrawSpec* spec);

}  // namespace SkinUI
