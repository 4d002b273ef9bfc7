/*
 * Manages the resources hosts draw with: language texts, fonts, images, default attribute lists
 * and default colours, kept either in this host's own set (m_resources) or in the set shared by
 * all hosts. Lookups try the host's set before the shared one. Fonts are registered at their
 * logical size; AtDpi makes and caches per-host copies at the host's DPI in m_dpiFonts, and text
 * metrics are filled lazily through Measured. Static state holds plug-in entry points and the
 * process-wide HSL setting, which SetHsl applies to the shared images and to each listed host's
 * images before invalidating that host.
 */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "ui/base/SystemLibrary.h"
#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

// CreateControl entry points of loaded plug-in libraries, each address at most once.
CUIPtrArray CPaintHost::s_plugins;
bool CPaintHost::s_hslOn = false;
// SetHsl clamps the hue to 0..360 and the saturation and lightness to 0..200.
short CPaintHost::s_hue = 180;
short CPaintHost::s_saturation = 100;
short CPaintHost::s_lightness = 100;

namespace {

CUIString IdKey(int id) {
  // Ids become decimal text keys, e.g. 42 becomes "42", for the font and language-text maps.
  CUIString key;
  key.Format(L"%d", id);
  return key;
}

// Starts from the system's default GUI font, so that fonts keep its quality and weight.
HFONT CreateFontFrom(const wchar_t* face, int size, bool bold, bool underline, bool italic, bool strikeout) {
  LOGFONTW logFont = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
  if (face != nullptr) {
    // wcsncpy leaves the buffer unterminated when the face name fills it, so the last slot is set
    // explicitly; longer names are cut to LF_FACESIZE - 1 characters.
    wcsncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    logFont.lfFaceName[LF_FACESIZE - 1] = L'\0';
  }
  logFont.lfCharSet = DEFAULT_CHARSET;
  // A negative height asks GDI for the character height rather than the cell height, e.g. size 12
  // gives -12.
  logFont.lfHeight = -size;
  if (bold) {
    // Bold adds FW_BOLD on top of the weight copied from the default GUI font.
    logFont.lfWeight += FW_BOLD;
  }
  if (underline) {
    logFont.lfUnderline = 1;
  }
  if (italic) {
    logFont.lfItalic = 1;
  }
  if (strikeout) {
    logFont.lfStrikeOut = 1;
  }
  return CreateFontIndirectW(&logFont);
}

void FillFontData(FontData& record, HFONT font, const wchar_t* face, int size, bool bold, bool underline,
                  bool italic, bool strikeout) {
  record.font = font;
  // A null face is stored as an empty name.
  record.faceName = face != nullptr ? face : L"";
  record.size = size;
  record.bold = bold;
  record.underline = underline;
  record.italic = italic;
  record.strikeout = strikeout;
  // Zeroed metrics have tmHeight 0, which Measured takes to mean the font has not been measured
  // yet.
  record.textMetrics = TEXTMETRICW();
}

FontData* FindFontByHandle(HostResources& set, HFONT font) {
  for (int i = 0; i < set.fonts.GetSize(); ++i) {
    FontData* record = set.FontAt(i);
    // Returns the first record holding this handle.
    if (record != nullptr && record->font == font) {
      return record;
    }
  }
  return nullptr;
}

FontData* FindFontByDescription(HostResources& set, const wchar_t* face, int size, bool bold, bool underline,
                                bool italic, bool strikeout) {
  for (int i = 0; i < set.fonts.GetSize(); ++i) {
    FontData* record = set.FontAt(i);
    // All six description fields must match; the face compare is done by CUIString against the raw
    // text.
    if (record != nullptr && record->faceName == face && record->size == size && record->bold == bold &&
        record->underline == underline && record->italic == italic && record->strikeout == strikeout) {
      return record;
    }
  }
  return nullptr;
}

void RecolourImages(HostResources& set, bool on, short hue, short saturation, short lightness) {
  for (int i = 0; i < set.images.GetSize(); ++i) {
    ImageData* image = set.ImageAt(i);
    // Only images loaded with useHsl are recoloured.
    if (image != nullptr && image->useHsl) {
      CRenderer::AdjustImageHsl(on, image, hue, saturation, lightness);
    }
  }
}

// Stores a copy of `text` under `key`, freeing the text it replaces.
void StoreText(CUIStringMap& map, const wchar_t* key, const wchar_t* text) {
  // A null text is stored as an empty string; Set hands back the text it replaces, which is
  // deleted next.
  CUIString* copy = new CUIString(text != nullptr ? text : L"");
  delete static_cast<CUIString*>(map.Set(key, copy));
  if (map.Find(key, false) != copy) {
    delete copy;  // the insertion failed
  }
}

short Clamp(short value, short high) {
  // e.g. Clamp(-5, 360) gives 0 and Clamp(250, 200) gives 200.
  return value < 0 ? 0 : (value > high ? high : value);
}

}  // namespace

HostResources& CPaintHost::SharedResources() {
  return HostResources::Shared();
}

// ---- Language texts ----

void CPaintHost::AddLanguageText(int id, const wchar_t* text) {
  CUIStringMap& texts = SharedResources().languageTexts;
  const CUIString key = IdKey(id);
  // Language texts live only in the shared set, so every host sees them; storing under an existing
  // id replaces the old text.
  StoreText(texts, key, text);
}

const wchar_t* CPaintHost::LanguageText(int id) {
  return SharedResources().LanguageText(id);
}

void CPaintHost::RemoveLanguageText(int id) {
  HostResources& shared = SharedResources();
  shared.RemoveText(shared.languageTexts, IdKey(id));
}

void CPaintHost::RemoveAllLanguageTexts() {
  SharedResources().RemoveAllLanguageTexts();
}

void CPaintHost::ExpandLanguageTokens(CUIString& text) {
  SharedResources().ExpandLanguageTokens(text);
}

// ---- Plug-ins and HSL ----

bool CPaintHost::LoadPlugin(const wchar_t* path) {
  if (path == nullptr) {
    return false;
  }
  HMODULE module = LoadPluginLibrary(path);
  if (module == nullptr) {
    return false;
  }
  // Only a library exporting CreateControl counts as a plug-in; loading the same library again
  // adds no second entry.
  void* entry = reinterpret_cast<void*>(GetProcAddress(module, "CreateControl"));
  if (entry == nullptr) {
    return false;
  }
  if (s_plugins.Find(entry) < 0) {
    s_plugins.Add(entry);
  }
  return true;
}

const CUIPtrArray& CPaintHost::Plugins() {
  return s_plugins;
}

bool CPaintHost::Hsl(short* hue, short* saturation, short* lightness) {
  // Any of the out pointers may be null; the return value is whether HSL is on.
  if (hue != nullptr) {
    *hue = s_hue;
  }
  if (saturation != nullptr) {
    *saturation = s_saturation;
  }
  if (lightness != nullptr) {
    *lightness = s_lightness;
  }
  return s_hslOn;
}

void CPaintHost::SetHsl(bool on, short hue, short saturation, short lightness) {
  // Turning HSL off while it is already off changes nothing, not even the stored values.
  if (!s_hslOn && !on) {
    return;
  }
  s_hslOn = on;
  // The new flag is kept, but equal values return without recolouring; the comparison uses the
  // unclamped arguments.
  if (hue == s_hue && saturation == s_saturation && lightness == s_lightness) {
    return;
  }
  s_hue = Clamp(hue, 360);
  s_saturation = Clamp(saturation, 200);
  s_lightness = Clamp(lightness, 200);
  RecolourImages(SharedResources(), s_hslOn, s_hue, s_saturation, s_lightness);
  // Each listed host recolours its own images, releases its DPI images and is invalidated for a
  // repaint.
  for (int i = 0; i < s_hosts.GetSize(); ++i) {
    CPaintHost* host = static_cast<CPaintHost*>(s_hosts[i]);
    RecolourImages(host->m_resources, s_hslOn, s_hue, s_saturation, s_lightness);
    host->ReleaseDpiImages();
    host->Invalidate();
  }
}

// ---- Fonts ----

void CPaintHost::MeasureFont(FontData* font) {
  if (font == nullptr || font->font == nullptr) {
    return;
  }
  // Without a window the host measures on a screen-compatible memory DC.
  HDC dc = m_paintDC;
  HDC memoryDC = nullptr;
  if (dc == nullptr) {
    memoryDC = CreateCompatibleDC(nullptr);
    dc = memoryDC;
  }
  if (dc == nullptr) {
    return;
  }
  // The font is selected only long enough to read its metrics into the record, and the previous
  // object is restored before the memory DC is deleted.
  HGDIOBJ previous = SelectObject(dc, font->font);
  GetTextMetricsW(dc, &font->textMetrics);
  SelectObject(dc, previous);
  if (memoryDC != nullptr) {
    DeleteDC(memoryDC);
  }
}

FontData* CPaintHost::Measured(FontData* font) {
  // Metrics are measured on first use only.
  if (font != nullptr && font->textMetrics.tmHeight == 0) {
    MeasureFont(font);
  }
  return font;
}

// A font serves one DPI: the registered record (shared by hosts, or replaced at any time) stays
// at its logical size, and each host keeps copies at its own DPI, found again by description.
FontData* CPaintHost::AtDpi(FontData* font) {
  // At the logical DPI, or for a record without a handle, the registered record itself is used.
  if (font == nullptr || m_dpi == kLogicalDpi || font->font == nullptr) {
    return Measured(font);
  }
  for (int i = 0; i < m_dpiFonts.GetSize(); ++i) {
    FontData* scaled = static_cast<FontData*>(m_dpiFonts[i]);
    // Cached copies are matched by description, so a replaced registered record with the same
    // description finds the same copy.
    if (scaled->faceName == font->faceName && scaled->size == font->size && scaled->bold == font->bold &&
        scaled->underline == font->underline && scaled->italic == font->italic &&
        scaled->strikeout == font->strikeout) {
      return Measured(scaled);
    }
  }
  // The copy keeps the logical size in its record, so later description matches still compare
  // equal; only its handle is scaled by ToPixels.
  HFONT made = CreateFontFrom(font->faceName, ToPixels(font->size), font->bold, font->underline, font->italic,
                              font->strikeout);
  if (made == nullptr) {
    // If the scaled font cannot be made, the logical-size record is used instead.
    return Measured(font);
  }
  FontData* scaled = new FontData();
  FillFontData(*scaled, made, font->faceName, font->size, font->bold, font->underline, font->italic,
               font->strikeout);
  if (!m_dpiFonts.Add(scaled)) {
    HostResources::DeleteFontData(scaled);
    return Measured(font);
  }
  return Measured(scaled);
}

void CPaintHost::ReleaseDpiFonts() {
  // Each per-host copy is deleted; later AtDpi calls create them again.
  for (int i = 0; i < m_dpiFonts.GetSize(); ++i) {
    HostResources::DeleteFontData(static_cast<FontData*>(m_dpiFonts[i]));
  }
  m_dpiFonts.Empty();
}

void CPaintHost::SetDefaultFont(const wchar_t* face, int size, bool bold, bool underline, bool italic,
                                bool strikeout, bool shared) {
  // The font is created first, so a failure leaves the current default untouched.
  HFONT font = CreateFontFrom(face, size, bold, underline, italic, strikeout);
  if (font == nullptr) {
    return;
  }
  HostResources& set = shared ? SharedResources() : m_resources;
  set.ResetDefaultFont();
  FillFontData(set.defaultFont, font, face, size, bold, underline, italic, strikeout);
  // Without a paint DC, measuring waits until Measured is called.
  if (m_paintDC != nullptr) {
    MeasureFont(&set.defaultFont);
  }
}

HFONT CPaintHost::AddFont(int id, const wchar_t* face, int size, bool bold, bool underline, bool italic,
                          bool strikeout, bool shared) {
  HFONT font = CreateFontFrom(face, size, bold, underline, italic, strikeout);
  if (font == nullptr) {
    return nullptr;
  }
  FontData* record = new FontData();
  FillFontData(*record, font, face, size, bold, underline, italic, strikeout);
  if (m_paintDC != nullptr) {
    MeasureFont(record);
  }
  HostResources& set = TargetSet(shared);
  const CUIString key = IdKey(id);
  // Registering an id replaces any font under it; the old one is already removed if the insert
  // then fails.
  set.RemoveFont(key);
  if (!set.fonts.Insert(key, record)) {
    HostResources::DeleteFontData(record);
    return nullptr;
  }
  return font;
}

HFONT CPaintHost::FindFont(int id) {
  // A negative id goes straight to the default font; otherwise the host's set is searched before
  // the shared one.
  if (id >= 0) {
    const CUIString key = IdKey(id);
    FontData* record = static_cast<FontData*>(m_resources.fonts.Find(key));
    if (record == nullptr) {
      record = static_cast<FontData*>(SharedResources().fonts.Find(key));
    }
    if (record != nullptr) {
      return AtDpi(record)->font;
    }
  }
  return DefaultFontInfo()->font;
}

HFONT CPaintHost::FindFont(const wchar_t* face, int size, bool bold, bool underline, bool italic,
                           bool strikeout) {
  // Returns the registered record's handle, not a DPI copy; a null face gives null.
  if (face == nullptr) {
    return nullptr;
  }
  FontData* record = FindFontByDescription(m_resources, face, size, bold, underline, italic, strikeout);
  if (record == nullptr) {
    record = FindFontByDescription(SharedResources(), face, size, bold, underline, italic, strikeout);
  }
  return record != nullptr ? record->font : nullptr;
}

FontData* CPaintHost::FontInfo(int id) {
  // Unlike FindFont(int), a negative id is still looked up.
  const CUIString key = IdKey(id);
  FontData* record = static_cast<FontData*>(m_resources.fonts.Find(key));
  if (record == nullptr) {
    record = static_cast<FontData*>(SharedResources().fonts.Find(key));
  }
  return record != nullptr ? AtDpi(record) : DefaultFontInfo();
}

FontData* CPaintHost::FontInfo(HFONT font) {
  // The handle may be a DPI copy or a registered record; a registered record is mapped to its DPI
  // copy, and an unknown handle yields the default font.
  for (int i = 0; i < m_dpiFonts.GetSize(); ++i) {
    FontData* scaled = static_cast<FontData*>(m_dpiFonts[i]);
    if (scaled->font == font) {
      return Measured(scaled);
    }
  }
  FontData* record = FindFontByHandle(m_resources, font);
  if (record == nullptr) {
    record = FindFontByHandle(SharedResources(), font);
  }
  return record != nullptr ? AtDpi(record) : DefaultFontInfo();
}

FontData* CPaintHost::DefaultFontInfo() {
  // The host's own default is used only once it has a face name.
  FontData* record = m_resources.defaultFont.faceName.IsEmpty() ? &SharedResources().defaultFont
                                                                 : &m_resources.defaultFont;
  return AtDpi(record);
}

void CPaintHost::RemoveAllFonts(bool shared) {
  (shared ? SharedResources() : m_resources).RemoveAllFonts();
}

// ---- Images ----

ImageData* CPaintHost::FindImage(const wchar_t* name) {
  if (name == nullptr) {
    return nullptr;
  }
  ImageData* image = static_cast<ImageData*>(m_resources.images.Find(name));
  if (image == nullptr) {
    image = static_cast<ImageData*>(SharedResources().images.Find(name));
  }
  return image;
}

ImageData* CPaintHost::FindImageOrLoad(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl) {
  ImageData* image = FindImage(name);
  if (image != nullptr) {
    return image;
  }
  if (AddImage(name, type, mask, useHsl, false) == nullptr) {
    return nullptr;
  }
  // A freshly loaded image is always stored in TargetSet(false), so it is fetched back from there.
  return static_cast<ImageData*>(TargetSet(false).images.Find(name));
}

ImageData* CPaintHost::AddImage(const wchar_t* name, const wchar_t* type, DWORD mask, bool useHsl, bool shared) {
  // Null and empty names are refused.
  if (name == nullptr || *name == L'\0') {
    return nullptr;
  }
  const bool typed = type != nullptr && *type != L'\0';
  // A colour image is named by its colour text, which may well start with a digit.
  const bool colour = typed && wcscmp(type, CRenderer::kColorType) == 0;
  const wchar_t* loadName = name;
  // With a non-colour type, a name starting with a digit is a resource id, e.g. "101" is loaded as
  // MAKEINTRESOURCEW(101); untyped names pass through as given.
  if (typed && !colour && *name >= L'0' && *name <= L'9') {
    loadName = MAKEINTRESOURCEW(static_cast<WORD>(wcstol(name, nullptr, 10)));
  }
  ImageData* image = CRenderer::LoadImageData(loadName, typed ? type : nullptr, mask);
  if (image == nullptr) {
    return nullptr;
  }
  image->useHsl = useHsl;
  if (typed) {
    image->resourceType = type;
  }
  image->mask = mask;
  if (useHsl) {
    // Four bytes per pixel, e.g. 16 x 16 gives 1024 bytes; this keeps a copy of the pixels as
    // loaded, and a failed malloc leaves unadjustedBits null.
    const size_t bytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4;
    image->unadjustedBits = static_cast<BYTE*>(malloc(bytes));
    if (image->unadjustedBits != nullptr) {
      memcpy(image->unadjustedBits, image->bits, bytes);
    }
  }
  if (s_hslOn) {
    // While HSL is on, every new image is adjusted as it loads, whatever its useHsl flag.
    CRenderer::AdjustImageHsl(true, image, s_hue, s_saturation, s_lightness);
  }
  HostResources& set = TargetSet(shared);
  // An image of the same name is replaced; if the insert fails, the new image is freed and null
  // returned.
  set.RemoveImage(name);
  if (!set.images.Insert(name, image)) {
    CRenderer::FreeImageData(image, true);
    return nullptr;
  }
  return image;
}

void CPaintHost::RemoveAllImages(bool shared) {
  (shared ? SharedResources() : m_resources).RemoveAllImages();
}

// ---- Default attribute lists ----

void CPaintHost::AddDefaultAttributes(const wchar_t* controlClass, const wchar_t* list, bool shared) {
  if (controlClass == nullptr) {
    return;
  }
  // A null list is stored as an empty string, replacing any earlier list for the class.
  StoreText(TargetSet(shared).defaultAttributes, controlClass, list);
}

const wchar_t* CPaintHost::DefaultAttributes(const wchar_t* controlClass) {
  if (controlClass == nullptr) {
    return nullptr;
  }
  // The host's lists take precedence over the shared ones; the returned text belongs to the stored
  // string.
  const CUIString* list = static_cast<CUIString*>(m_resources.defaultAttributes.Find(controlClass));
  if (list == nullptr) {
    list = static_cast<CUIString*>(SharedResources().defaultAttributes.Find(controlClass));
  }
  return list != nullptr ? list->GetData() : nullptr;
}

void CPaintHost::RemoveAllDefaultAttributes(bool shared) {
  (shared ? SharedResources() : m_resources).RemoveAllDefaultAttributes();
}

// ---- Default colours ----

void CPaintHost::SetDefaultColor(DWORD HostResources::*field, DWORD color, bool shared) {
  if (!shared) {
    // A host-only colour leaves the shared set unchanged.
    m_resources.*field = color;
    return;
  }
  HostResources& sharedSet = SharedResources();
  // A host that was following the shared value keeps following it.
  if (m_resources.*field == sharedSet.*field) {
    m_resources.*field = color;
  }
  // e.g. host and shared both hold colour A; a shared set to B moves both to B, while a host that
  // held C keeps C.
  sharedSet.*field = color;
}

void CPaintHost::SetDefaultDisabledColor(DWORD color, bool shared) {
  SetDefaultColor(&HostResources::disabledColor, color, shared);
}

void CPaintHost::SetDefaultFontColor(DWORD color, bool shared) {
  SetDefaultColor(&HostResources::fontColor, color, shared);
}

void CPaintHost::SetDefaultLinkColor(DWORD color, bool shared) {
  SetDefaultColor(&HostResources::linkColor, color, shared);
}

void CPaintHost::SetDefaultLinkHoverColor(DWORD color, bool shared) {
  SetDefaultColor(&HostResources::linkHoverColor, color, shared);
}

void CPaintHost::SetDefaultSelectedColor(DWORD color, bool shared) {
  SetDefaultColor(&HostResources::selectedColor, color, shared);
}

}  // namespace SkinUI
