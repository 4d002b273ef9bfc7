#include "ui/controls/EffectText.h"

#include <objidl.h>
#include <gdiplus.h>

#include "ui/core/PaintHost.h"

namespace SkinUI {

using namespace Gdiplus::DllExports;

CEffectText::CEffectText(HDC hdc, CPaintHost* host, int fontIndex, UINT textStyle, int renderingHint) {
  Gdiplus::GpFont* font = nullptr;
  if (host != nullptr) {
    LOGFONTA logFont = {};
    HFONT hfont = host->FindFont(fontIndex);
    if (hfont != nullptr && GetObjectA(hfont, sizeof(logFont), &logFont) != 0) {
      GdipCreateFontFromLogfontA(hdc, &logFont, &font);
    }
  }
  if (font == nullptr) {
    GdipCreateFontFromDC(hdc, &font);
  }
  m_font = font;

  Gdiplus::GpGraphics* graphics = nullptr;
  if (GdipCreateFromHDC(hdc, &graphics) == Gdiplus::Ok) {
    GdipSetTextRenderingHint(graphics, static_cast<Gdiplus::TextRenderingHint>(renderingHint));
    m_graphics = graphics;
  }

  Gdiplus::GpStringFormat* format = nullptr;
  if (GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Gdiplus::Ok) {
    const int lineAlign = (textStyle & DT_VCENTER) != 0 ? 1 : ((textStyle & DT_BOTTOM) != 0 ? 2 : 0);
    const int align = (textStyle & DT_CENTER) != 0 ? 1 : ((textStyle & DT_RIGHT) != 0 ? 2 : 0);
    GdipSetStringFormatLineAlign(format, static_cast<Gdiplus::StringAlignment>(lineAlign));
    GdipSetStringFormatAlign(format, static_cast<Gdiplus::StringAlignment>(align));
    if ((textStyle & DT_SINGLELINE) != 0) {
      GdipSetStringFormatFlags(format, Gdiplus::StringFormatFlagsNoWrap);
    }
    m_format = format;
  }
}

CEffectText::~CEffectText() {
  if (m_format != nullptr) {
    GdipDeleteStringFormat(static_cast<Gdiplus::GpStringFormat*>(m_format));
  }
  if (m_graphics != nullptr) {
    GdipDeleteGraphics(static_cast<Gdiplus::GpGraphics*>(m_graphics));
  }
  if (m_font != nullptr) {
    GdipDeleteFont(static_cast<Gdiplus::GpFont*>(m_font));
  }
}

void CEffectText::Draw(const wchar_t* text, void* brush, float x, float y, float width, float height,
                       void* graphics) const {
  if (!IsReady() || brush == nullptr || text == nullptr) {
    return;
  }
  const Gdiplus::RectF rect(x, y, width, height);
  GdipDrawString(static_cast<Gdiplus::GpGraphics*>(graphics != nullptr ? graphics : m_graphics), text, -1,
                 static_cast<Gdiplus::GpFont*>(m_font), &rect, static_cast<Gdiplus::GpStringFormat*>(m_format),
                 static_cast<Gdiplus::GpBrush*>(brush));
}

}  // namespace SkinUI
