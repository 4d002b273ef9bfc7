#pragma once

#include <windows.h>

#include "ui/base/UIString.h"
#include "ui/base/UIStringMap.h"

namespace SkinUI {

struct ImageData;

// One registered font. The record owns `font`; whoever removes the record from its map deletes
// both (HostResources does).
struct FontData {
  HFONT font = nullptr;
  CUIString faceName;
  int size = 0;  // character height in pixels; the font was created with height -size
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool strikeout = false;
  TEXTMETRICW textMetrics = {};  // tmHeight 0: not measured yet
};

// A paint host's resource set; the process has one more, shared by every host. Every map owns
// its values: fonts hold FontData*, images ImageData* (released with CRenderer::FreeImageData),
// defaultAttributes and languageTexts CUIString*.
struct HostResources {
  HostResources();
  HostResources(const HostResources&) = delete;
  HostResources& operator=(const HostResources&) = delete;
  ~HostResources();

  // Colours are 0xAARRGGBB.
  DWORD disabledColor = 0;
  DWORD fontColor = 0;
  DWORD linkColor = 0;
  DWORD linkHoverColor = 0;
  DWORD selectedColor = 0;
  FontData defaultFont;      // owns its font too; an empty face name means "not set"
  CUIStringMap fonts;        // font id in decimal -> FontData*
  CUIStringMap images;       // image name -> ImageData*
  CUIStringMap defaultAttributes;  // control class -> CUIString* attribute list
  CUIStringMap languageTexts;      // text id in decimal -> CUIString*

  // The process's shared set, visible to every host (the paint host registers into it).
  static HostResources& Shared();

  FontData* FontAt(int index);
  ImageData* ImageAt(int index);

  // The text registered under `id`, or null.
  const wchar_t* LanguageText(int id);
  // Replaces the tokens %{id} of registered texts in place; other tokens stay as they are.
  void ExpandLanguageTokens(CUIString& text);

  // Remove one entry (freeing its value); false when the key is absent.
  bool RemoveFont(const wchar_t* key);
  bool RemoveImage(const wchar_t* key);
  bool RemoveText(CUIStringMap& map, const wchar_t* key);

  void RemoveAllFonts();
  void RemoveAllImages();
  void RemoveAllDefaultAttributes();
  void RemoveAllLanguageTexts();
  // Deletes the default font's handle and empties the record.
  void ResetDefaultFont();

  static void DeleteFontData(FontData* font);
  static void RemoveAllTexts(CUIStringMap& map);
};

}  // namespace SkinUI
