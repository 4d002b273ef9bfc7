/*
 * Parses an image attribute text into where its image comes from (an ImageLoadInfo) and,
 * optionally, how to draw it (an ImageDrawSpec), and resets draw specs. ParseImageAttributes walks
 * the text as key='value' pairs and passes each pair with a non-empty value to ApplyPair.
 * ApplyPair sends the source keys to the load info and the drawing keys to the spec. Once the
 * pairs are read, the parser settles the resource type from the last source key seen.
 */
#include "ui/render/ImageAttributeText.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/render/Renderer.h"

namespace SkinUI {

namespace {

// The terminating zero is not a blank, so skipping blanks always stops at the end of the text.
bool IsBlank(wchar_t ch) {
  return ch >= 1 && ch <= 32;
}

const wchar_t* SkipBlanks(const wchar_t* p) {
  while (IsBlank(*p)) {
    ++p;
  }
  return p;
}

// A later key overwrites an earlier one, and keys it does not know are ignored. For example,
// res='a' file='b' ends with name "b" and typed false.
void ApplyPair(const CUIString& key, const CUIString& value, ImageLoadInfo& load, CUIString& resType,
               bool& colorSource, ImageDrawSpec* spec) {
  if (key == L"file") {
    load.name = value;
    load.typed = false;
    colorSource = false;
  } else if (key == L"res") {
    load.name = value;
    load.typed = true;
    colorSource = false;
  } else if (key == L"restype") {
    resType = value;
  } else if (key == L"color") {
    load.name = value;
    load.typed = true;
    colorSource = true;
  } else if (key == L"mask") {
    load.mask = ParseHexColor(value);
  } else if (key == L"hsl") {
    load.hsl = IsTrue(value);
  } else if (spec == nullptr) {
    return;
  } else if (key == L"dest") {
    spec->destOffsets = ParseRect(value);
  } else if (key == L"source") {
    spec->sourceRect = ParseRect(value);
  } else if (key == L"corner" || key == L"scale9") {
    spec->corners = ParseRect(value);
  } else if (key == L"fade") {
    spec->fade = static_cast<BYTE>(ParseDecimal(value) & 0xFF);
  } else if (key == L"hole") {
    spec->hole = IsTrue(value);
  } else if (key == L"xtiled") {
    spec->tiledX = IsTrue(value);
  } else if (key == L"ytiled") {
    spec->tiledY = IsTrue(value);
  }
}

}  // namespace

void ImageDrawSpec::Clear() {
  attributeText.Empty();
  imageName.Empty();
  loadTried = false;
  image = nullptr;
  destOffsets.Empty();
  sourceRect.Empty();
  corners.Empty();
  fade = 255;
  hole = false;
  tiledX = false;
  tiledY = false;
}

void ImageDrawSpec::SetAttributeText(const wchar_t* text) {
  Clear();
  attributeText = text != nullptr ? text : L"";
}

void ParseImageAttributes(const wchar_t* text, ImageLoadInfo& load, ImageDrawSpec* spec) {
  // Starts from defaults so that nothing from an earlier parse leaks into this one.
  load = ImageLoadInfo();
  if (text == nullptr) {
    return;
  }
  // A plain image name stays the name: its first "key" is never followed by "='".
  load.name = text;
  CUIString resType;
  bool colorSource = false;
  const wchar_t* p = text;
  // For example, "file='a.png' fade='128'" runs the loop twice and then stops at the terminating
  // zero.
  for (;;) {
    p = SkipBlanks(p);
    const wchar_t* keyStart = p;
    while (*p != L'\0' && *p != L'=' && !IsBlank(*p)) {
      ++p;
    }
    const CUIString key(keyStart, static_cast<int>(p - keyStart));
    p = SkipBlanks(p);
    if (*p != L'=') {
      break;
    }
    p = SkipBlanks(p + 1);
    if (*p != L'\'') {
      break;
    }
    // The value may hold blanks and '=', because only an apostrophe ends it.
    const wchar_t* valueStart = ++p;
    while (*p != L'\0' && *p != L'\'') {
      ++p;
    }
    if (*p != L'\'') {
      break;  // no closing apostrophe: the pair is incomplete
    }
    const CUIString value(valueStart, static_cast<int>(p - valueStart));
    ++p;
    // An empty value changes nothing. For example, "file=''" leaves the name as the whole text.
    if (!value.IsEmpty()) {
      ApplyPair(key, value, load, resType, colorSource, spec);
    }
    // Only a single space after the closing apostrophe lets another pair follow; a tab or any
    // other character ends the parse. Further blanks are skipped at the top of the loop.
    if (*p != L' ') {
      break;
    }
  }
  // The last source key decides the type: after color='…' res='x', the resource type is restype's
  // value, not kColorType.
  if (load.typed) {
    load.type = colorSource ? CUIString(CRenderer::kColorType) : resType;
  }
}

}  // namespace SkinUI
