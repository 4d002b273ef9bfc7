/*
 * Owns one set of paint resources: colours, a default font and four string-keyed maps whose values
 * are heap records owned by the set. Removal looks a value up, drops its key and then frees the
 * value, using the matching routine: DeleteFontData, CRenderer::FreeImageData or delete. The
 * destructor empties every map and the default font. Shared returns one set created on first use
 * for the whole process. ExpandLanguageTokens substitutes the registered texts of that map into
 * markup.
 */
#include "ui/render/HostResources.h"

#include <wchar.h>

#include "ui/render/Renderer.h"

namespace SkinUI {

HostResources::HostResources() {}

HostResources::~HostResources() {
  RemoveAllFonts();
  RemoveAllImages();
  RemoveAllDefaultAttributes();
  RemoveAllLanguageTexts();
  ResetDefaultFont();
}

FontData* HostResources::FontAt(int index) {
  const wchar_t* key = fonts.GetAt(index);
  // Lookups made while iterating must not reorder the chains.
  return key != nullptr ? static_cast<FontData*>(fonts.Find(key, false)) : nullptr;
}

ImageData* HostResources::ImageAt(int index) {
  const wchar_t* key = images.GetAt(index);
  return key != nullptr ? static_cast<ImageData*>(images.Find(key, false)) : nullptr;
}

HostResources& HostResources::Shared() {
  static HostResources shared;
  return shared;
}

// The map is keyed by the id written in decimal, so id 42 is looked up as "42".
const wchar_t* HostResources::LanguageText(int id) {
  CUIString key;
  key.Format(L"%d", id);
  const CUIString* text = static_cast<CUIString*>(languageTexts.Find(key));
  return text != nullptr ? text->GetData() : nullptr;
}

void HostResources::ExpandLanguageTokens(CUIString& text) {
  const wchar_t* source = text.GetData();
  if (wcschr(source, L'%') == nullptr) {
    return;
  }
  // One pass from left to right: an inserted text is not searched again, so a text that
  // contains its own token cannot make the expansion grow without end.
  CUIString result;
  const wchar_t* copied = source;
  const wchar_t* p = source;
  // Trace of "Hi %{12}!" where text 12 is "Bob": at the percent sign the digits read 12 and end at
  // a right brace, so "Hi " and "Bob" are appended and the scan resumes after the brace; the tail
  // "!" gives "Hi Bob!". A token with an unregistered id, or a percent sign without a left brace,
  // is stepped over and copied unchanged.
  while ((p = wcschr(p, L'%')) != nullptr) {
    if (p[1] != L'{') {
      ++p;
      continue;
    }
    const wchar_t* q = p + 2;
    unsigned int id = 0;
    while (*q >= L'0' && *q <= L'9') {
      id = id * 10 + static_cast<unsigned int>(*q - L'0');
      ++q;
    }
    const wchar_t* replacement = *q == L'}' ? LanguageText(static_cast<int>(id)) : nullptr;
    if (replacement == nullptr) {
      ++p;
      continue;
    }
    result += CUIString(copied, static_cast<int>(p - copied));
    result += replacement;
    p = q + 1;
    copied = p;
  }
  // No token was replaced, so the text is left untouched instead of being rebuilt.
  if (copied == source) {
    return;
  }
  result += copied;
  text = result;
}

void HostResources::DeleteFontData(FontData* font) {
  if (font == nullptr) {
    return;
  }
  if (font->font != nullptr) {
    DeleteObject(font->font);
  }
  delete font;
}

bool HostResources::RemoveFont(const wchar_t* key) {
  // The value pointer is taken before the key is removed, because it can no longer be looked up
  // afterwards; it is freed once it is out of the map.
  FontData* font = static_cast<FontData*>(fonts.Find(key, false));
  if (font == nullptr) {
    return false;
  }
  fonts.Remove(key);
  DeleteFontData(font);
  return true;
}

bool HostResources::RemoveImage(const wchar_t* key) {
  ImageData* image = static_cast<ImageData*>(images.Find(key, false));
  if (image == nullptr) {
    return false;
  }
  images.Remove(key);
  CRenderer::FreeImageData(image, true);
  return true;
}

bool HostResources::RemoveText(CUIStringMap& map, const wchar_t* key) {
  CUIString* text = static_cast<CUIString*>(map.Find(key, false));
  if (text == nullptr) {
    return false;
  }
  map.Remove(key);
  delete text;
  return true;
}

void HostResources::RemoveAllFonts() {
  // Frees each value by position first, then clears all the keys in one call.
  for (int i = 0; i < fonts.GetSize(); ++i) {
    DeleteFontData(FontAt(i));
  }
  fonts.RemoveAll();
}

void HostResources::RemoveAllImages() {
  for (int i = 0; i < images.GetSize(); ++i) {
    CRenderer::FreeImageData(ImageAt(i), true);
  }
  images.RemoveAll();
}

void HostResources::RemoveAllTexts(CUIStringMap& map) {
  for (int i = 0; i < map.GetSize(); ++i) {
    const wchar_t* key = map.GetAt(i);
    delete static_cast<CUIString*>(map.Find(key, false));
  }
  map.RemoveAll();
}

void HostResources::RemoveAllDefaultAttributes() {
  RemoveAllTexts(defaultAttributes);
}

void HostResources::RemoveAllLanguageTexts() {
  RemoveAllTexts(languageTexts);
}

void HostResources::ResetDefaultFont() {
  if (defaultFont.font != nullptr) {
    DeleteObject(defaultFont.font);
  }
  defaultFont = FontData();
}

}  // namespace SkinUI
