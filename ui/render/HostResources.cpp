#include "ui/render/HostResources.h"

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
