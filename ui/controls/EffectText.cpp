/*
 * Keeps GDI+ text objects alive between paints and wraps one paint's drawing surface.
 * CEffectTextCache makes its font, string format and gradient brushes only when first asked. It
 * compares each request with the key the current object was built from and rebuilds only when that
 * key changes. Every maker first calls StartGdiplusOnce, so the cache holds a GDI+ start-up of its
 * own while it holds objects. Release deletes the objects before ending that start-up. CEffectText
 * is built for each paint: it borrows the cache's font and format, creates a graphics object on
 * the HDC, and Draw combines them with a brush the caller passes in.
 */
#include "ui/controls/EffectText.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

#include "ui/window/PaintHost.h"

namespace SkinUI {

using namespace Gdiplus::DllExports;

// ---- CEffectTextCache ----

bool CEffectTextCache::StartGdiplusOnce() {
  // A token of 0 means not started. A failed start-up puts it back to 0, so the next call tries
  // again.
  if (m_gdiplusToken == 0) {
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr) != Gdiplus::Ok) {
      m_gdiplusToken = 0;
    }
  }
  return m_gdiplusToken != 0;
}

void CEffectTextCache::Release() {
  if (m_font != nullptr) {
    GdipDeleteFont(static_cast<Gdiplus::GpFont*>(m_font));
    m_font = nullptr;
  }
  if (m_format != nullptr) {
    GdipDeleteStringFormat(static_cast<Gdiplus::GpStringFormat*>(m_format));
    m_format = nullptr;
  }
  // The loop takes each slot by reference so that it can null the slot.
  for (void*& brush : m_brushes) {
    if (brush != nullptr) {
      GdipDeleteBrush(static_cast<Gdiplus::GpBrush*>(brush));
      brush = nullptr;
    }
  }
  // Our objects are gone: GDI+ may now shut down with the host.
  if (m_gdiplusToken != 0) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
}

void* CEffectTextCache::Font(HDC hdc, CPaintHost* host, int fontIndex) {
  // What the font is made from: the host's font, else the device context's current one.
  FontKey key = {};
  HFONT hfont = host != nullptr ? host->FindFont(fontIndex) : nullptr;
  // The wide record: an ANSI one would turn a face name outside the code page into "????".
  key.fromDC = hfont == nullptr || GetObjectW(hfont, sizeof(key.logFont), &key.logFont) == 0;
  bool known = !key.fromDC;
  if (key.fromDC) {
    std::memset(&key.logFont, 0, sizeof(key.logFont));
    HGDIOBJ current = GetCurrentObject(hdc, OBJ_FONT);
    // known stays false when the context has no font or it cannot be read. Such a key is never
    // reused.
    known = current != nullptr && GetObjectW(current, sizeof(key.logFont), &key.logFont) != 0;
  }
  // The whole LOGFONTW is compared byte for byte. That is why the key starts zeroed and is cleared
  // again before the context read.
  if (m_font != nullptr && m_fontKnown && known && key.fromDC == m_fontKey.fromDC &&
      std::memcmp(&key.logFont, &m_fontKey.logFont, sizeof(LOGFONTW)) == 0) {
    return m_font;
  }
  // The old font is deleted before GDI+ is started. If the start-up then fails, m_font is left
  // null and the key is not updated.
  if (m_font != nullptr) {
    GdipDeleteFont(static_cast<Gdiplus::GpFont*>(m_font));
    m_font = nullptr;
  }
  Gdiplus::GpFont* font = nullptr;
  if (!StartGdiplusOnce()) {
    return nullptr;
  }
  // The result, not the pointer, says whether a font was made: a failed call may leave it set.
  if (!key.fromDC && GdipCreateFontFromLogfontW(hdc, &key.logFont, &font) != Gdiplus::Ok) {
    font = nullptr;
  }
  // This is the fallback for the device-context case and for a host font that GDI+ rejected.
  if (font == nullptr && GdipCreateFontFromDC(hdc, &font) != Gdiplus::Ok) {
    font = nullptr;
  }
  m_font = font;
  m_fontKey = key;
  // A font made from what could not be read is never taken for another paint's.
  m_fontKnown = known;
  return m_font;
}

void* CEffectTextCache::Format(UINT textStyle) {
  // Only these five flags shape the format. Changing any other flag, such as DT_END_ELLIPSIS,
  // reuses the cached object.
  const UINT relevant = textStyle & (DT_VCENTER | DT_BOTTOM | DT_CENTER | DT_RIGHT | DT_SINGLELINE);
  if (m_format != nullptr && relevant == m_formatStyle) {
    return m_format;
  }
  if (m_format != nullptr) {
    GdipDeleteStringFormat(static_cast<Gdiplus::GpStringFormat*>(m_format));
    m_format = nullptr;
  }
  Gdiplus::GpStringFormat* format = nullptr;
  // If creation fails, m_format stays null and m_formatStyle keeps its old value, so the next call
  // retries.
  if (StartGdiplusOnce() && GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Gdiplus::Ok) {
    // 0, 1 and 2 are near, center and far. DT_VCENTER wins over DT_BOTTOM, and DT_CENTER wins over
    // DT_RIGHT.
    const int lineAlign = (textStyle & DT_VCENTER) != 0 ? 1 : ((textStyle & DT_BOTTOM) != 0 ? 2 : 0);
    const int align = (textStyle & DT_CENTER) != 0 ? 1 : ((textStyle & DT_RIGHT) != 0 ? 2 : 0);
    GdipSetStringFormatLineAlign(format, static_cast<Gdiplus::StringAlignment>(lineAlign));
    GdipSetStringFormatAlign(format, static_cast<Gdiplus::StringAlignment>(align));
    if ((textStyle & DT_SINGLELINE) != 0) {
      GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsNoWrap);
    }
    m_format = format;
    m_formatStyle = relevant;
  }
  return m_format;
}

void* CEffectTextCache::Gradient(BrushSlot slot, int angle, int length, DWORD from, DWORD to) {
  // Each slot has its own key, so the text, shadow and stroke brushes never evict one another.
  GradientKey& key = m_brushKeys[slot];
  void*& brush = m_brushes[slot];
  if (brush != nullptr && key.angle == angle && key.length == length && key.from == from && key.to == to) {
    return brush;
  }
  if (brush != nullptr) {
    GdipDeleteBrush(static_cast<Gdiplus::GpBrush*>(brush));
    brush = nullptr;
  }
  // With angle 0 and length 30 the gradient runs from (0,0) to (0,30), top to bottom. A non-zero
  // angle moves the start point along x.
  const Gdiplus::Point start(angle, 0);
  const Gdiplus::Point end(0, length);
  Gdiplus::GpLineGradient* made = nullptr;
  if (StartGdiplusOnce() &&
      GdipCreateLineBrushI(&start, &end, from, to, Gdiplus::WrapModeTile, &made) == Gdiplus::Ok) {
    brush = made;
    key = GradientKey{angle, length, from, to};
  }
  return brush;
}

// ---- CEffectText ----

CEffectText::CEffectText(HDC hdc, CEffectTextCache& cache, CPaintHost* host, int fontIndex, UINT textStyle,
                         int renderingHint) {
  m_font = cache.Font(hdc, host, fontIndex);
  Gdiplus::GpGraphics* graphics = nullptr;
  // If creation fails, m_graphics stays null and IsReady reports false.
  if (GdipCreateFromHDC(hdc, &graphics) == Gdiplus::Ok) {
    GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(renderingHint));
    m_graphics = graphics;
  }
  m_format = cache.Format(textStyle);
}

CEffectText::~CEffectText() {
  if (m_graphics != nullptr) {
    GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(m_graphics));
  }
}

void CEffectText::Draw(const wchar_t* text, void* brush, float x, float y, float width, float height,
                       void* graphics) const {
  if (!IsReady() || brush == nullptr || text == nullptr) {
    return;
  }
  const Gdiplus::RectF rect(x, y, width, height);
  // A length of -1 draws up to the text's terminating null.
  GdipDrawString(static_cast<Gdiplus::GpGraphics*>(graphics != nullptr ? graphics : m_graphics), text, -1,
                 static_cast<Gdiplus::GpFont*>(m_font), &rect, static_cast<Gdiplus::GpStringFormat*>(m_format),
                 static_cast<Gdiplus::GpBrush*>(brush));
}

}  // namespace SkinUI
