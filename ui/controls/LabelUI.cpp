/*
 * A text control that measures and paints its text. It draws either through CRenderer's plain or
 * HTML drawing, or, with effects on, through GDI+ with a gradient fill, glow, stroke and shadow.
 * Attribute strings map to setters that update the textStyle flags, colors and effect settings.
 * Setters that can change the text's size set measureStale, and MeasureSize recomputes only when
 * that flag is set or the available size changed. PaintText first fills unset colors from the
 * host, then picks the plain or the effect path. The effect path reuses effectCache's GDI+
 * objects, and AttachHost releases them when the host changes.
 */
#include "ui/controls/LabelUI.h"

#include <objidl.h>
#include <gdiplus.h>
#include <stdlib.h>
#include <wchar.h>

#include <cmath>

#include "ui/base/AttributeValues.h"
#include "ui/controls/EffectText.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

using namespace Gdiplus::DllExports;

// A textColor or disabledTextColor of 0 means it is taken from the host at paint time. 0xFFFFFFFF
// in textColor1 or textShadowColorB means there is no second gradient color.
CLabelUI::CLabelUI()
    : textColor(0),
      disabledTextColor(0),
      disabledBackgroundColor(0),
      fontIndex(-1),
      textStyle(DT_VCENTER | DT_SINGLELINE),
      showHtml(false),
      measureStale(true),
      luminousFuzzy(3.0f),
      gradientLength(0),
      gradientAngle(0),
      effectEnabled(false),
      luminousEnabled(false),
      strokeEnabled(false),
      shadowEnabled(false),
      textColor1(0xFFFFFFFF),
      textShadowColorA(0xFF000000),
      textShadowColorB(0xFFFFFFFF),
      strokeColor(0),
      shadowOffset{0.0f, 0.0f, 0.0f, 0.0f},
      textRenderingHint(4) {}

CLabelUI::~CLabelUI() = default;

const wchar_t* CLabelUI::ControlClass() const {
  return L"Label";
}

void* CLabelUI::FindInterface(const wchar_t* name) {
  if (name != nullptr && wcscmp(name, L"Label") == 0) {
    return this;
  }
  return CControlUI::FindInterface(name);
}

void CLabelUI::SetText(const wchar_t* newText) {
  measureStale = true;
  CControlUI::SetText(newText);
}

void CLabelUI::AttachHost(CPaintHost* newHost, CControlUI* newParent, bool init) {
  if (newHost != host) {
    // The cached font was made from the old host's font. Releasing the cache also ends its own
    // GDI+ start-up.
    effectCache.Release();
  }
  CControlUI::AttachHost(newHost, newParent, init);
}

void CLabelUI::SetFixedWidth(int cx) {
  measureStale = true;
  CControlUI::SetFixedWidth(cx);
}

void CLabelUI::SetFixedHeight(int cy) {
  measureStale = true;
  CControlUI::SetFixedHeight(cy);
}

void CLabelUI::ProcessEvent(UIEvent& event) {
  if (event.kind == UIEventKind::SetFocus) {
    // Focus events only set the flag. They are consumed here and never reach the base class.
    focused = true;
    return;
  }
  if (event.kind == UIEventKind::KillFocus) {
    focused = false;
    return;
  }
  CControlUI::ProcessEvent(event);
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
  // The substring tests run in order and a later match wins. For example, "left center" ends up as
  // DT_CENTER.
  if (wcscmp(name, L"align") == 0) {
    if (wcsstr(value, L"left") != nullptr) {
      textStyle &= ~(DT_CENTER | DT_RIGHT);
    }
    if (wcsstr(value, L"center") != nullptr) {
      textStyle = (textStyle & ~DT_RIGHT) | DT_CENTER;
    }
    if (wcsstr(value, L"right") != nullptr) {
      textStyle = (textStyle & ~DT_CENTER) | DT_RIGHT;
    }
  } else if (wcscmp(name, L"valign") == 0) {
    if (wcsstr(value, L"top") != nullptr) {
      textStyle &= ~(DT_VCENTER | DT_BOTTOM);
    }
    if (wcsstr(value, L"vcenter") != nullptr) {
      textStyle = (textStyle & ~DT_BOTTOM) | DT_VCENTER;
    }
    if (wcsstr(value, L"bottom") != nullptr) {
      textStyle = (textStyle & ~DT_VCENTER) | DT_BOTTOM;
    }
  } else if (wcscmp(name, L"endellipsis") == 0) {
    if (IsTrue(value)) {
      textStyle |= DT_END_ELLIPSIS;
    } else {
      textStyle &= ~DT_END_ELLIPSIS;
    }
  } else if (wcscmp(name, L"font") == 0) {
    // shadowoffset is read as a pair: the first value is the offset and the second the angle.
    SetFont(ParseDecimal(value));
  } else if (wcscmp(name, L"textcolor") == 0) {
    SetTextColor(ParseColor(value));
  } else if (wcscmp(name, L"disabledtextcolor") == 0) {
    SetDisabledTextColor(ParseColor(value));
  } else if (wcscmp(name, L"disabledbkcolor") == 0) {
    SetDisabledBackgroundColor(ParseColor(value));
  } else if (wcscmp(name, L"textpadding") == 0) {
    SetTextPadding(ParseRect(value));
  } else if (wcscmp(name, L"multiline") == 0) {
    SetMultiLine(IsTrue(value));
  } else if (wcscmp(name, L"showhtml") == 0) {
    SetShowHtml(IsTrue(value));
  } else if (wcscmp(name, L"enabledeffect") == 0) {
    SetEffectEnabled(IsTrue(value));
  } else if (wcscmp(name, L"enabledluminous") == 0) {
    SetLuminousEnabled(IsTrue(value));
  } else if (wcscmp(name, L"rhaa") == 0) {
    SetTextRenderingHint(ParseDecimal(value));
  } else if (wcscmp(name, L"luminousfuzzy") == 0) {
    SetLuminousFuzzy(ParseFloat(value));
  } else if (wcscmp(name, L"gradientangle") == 0) {
    SetGradientAngle(ParseDecimal(value));
  } else if (wcscmp(name, L"enabledstroke") == 0) {
    SetStrokeEnabled(IsTrue(value));
  } else if (wcscmp(name, L"enabledshadow") == 0) {
    SetShadowEnabled(IsTrue(value));
  } else if (wcscmp(name, L"gradientlength") == 0) {
    SetGradientLength(ParseDecimal(value));
  } else if (wcscmp(name, L"shadowoffset") == 0) {
    const CUISize offset = ParseSize(value);
    SetShadowOffset(offset.cx, offset.cy);
  } else if (wcscmp(name, L"textcolor1") == 0) {
    SetTextColor1(ParseColor(value));
  } else if (wcscmp(name, L"textshadowcolora") == 0) {
    SetTextShadowColorA(ParseColor(value));
  } else if (wcscmp(name, L"textshadowcolorb") == 0) {
    SetTextShadowColorB(ParseColor(value));
  } else if (wcscmp(name, L"strokecolor") == 0) {
    SetStrokeColor(ParseColor(value));
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

void CLabelUI::SetTextStyle(UINT flags) {
  textStyle = flags;
  measureStale = true;
  Invalidate();
}

void CLabelUI::SetMultiLine(bool multiLine) {
  if (multiLine) {
    // Turning multi-line on swaps DT_SINGLELINE for DT_WORDBREAK. Turning it off adds
    // DT_SINGLELINE back but leaves DT_WORDBREAK set.
    textStyle = (textStyle & ~DT_SINGLELINE) | DT_WORDBREAK;
  } else {
    textStyle |= DT_SINGLELINE;
  }
  measureStale = true;
}

void CLabelUI::SetTextColor(DWORD color) {
  // A non-zero color with zero alpha is made opaque: 0x00336699 becomes 0xFF336699. A color of 0
  // is kept, so it still means the host's default.
  if (color != 0 && (color >> 24) == 0) {
    color |= 0xFF000000;
  }
  textColor = color;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD color) {
  disabledTextColor = color;
  Invalidate();
}

void CLabelUI::SetDisabledBackgroundColor(DWORD color) {
  disabledBackgroundColor = color;
  Invalidate();
}

void CLabelUI::SetFont(int index) {
  fontIndex = index;
  measureStale = true;
  Invalidate();
}

void CLabelUI::SetTextPadding(const CUIRect& rect) {
  textPadding = rect;
  measureStale = true;
  Invalidate();
}

void CLabelUI::SetShowHtml(bool show) {
  if (showHtml == show) {
    return;
  }
  showHtml = show;
  measureStale = true;
  Invalidate();
}

void CLabelUI::SetEffectEnabled(bool on) {
  effectEnabled = on;
  Invalidate();
}

void CLabelUI::SetLuminousEnabled(bool on) {
  luminousEnabled = on;
  Invalidate();
}

void CLabelUI::SetStrokeEnabled(bool on) {
  strokeEnabled = on;
  Invalidate();
}

void CLabelUI::SetShadowEnabled(bool on) {
  shadowEnabled = on;
  Invalidate();
}

void CLabelUI::SetTextRenderingHint(int hint) {
  textRenderingHint = hint;
  Invalidate();
}

void CLabelUI::SetLuminousFuzzy(float fuzzy) {
  // Guards the glow's division and its sizes in whole pixels: not a number and infinities are
  // ignored as well.
  if (!(fuzzy >= 0.0001f) || std::isinf(fuzzy)) {
    return;
  }
  luminousFuzzy = fuzzy;
  Invalidate();
}

void CLabelUI::SetGradientLength(int length) {
  gradientLength = length;
  Invalidate();
}

void CLabelUI::SetGradientAngle(int angle) {
  gradientAngle = angle;
  Invalidate();
}

void CLabelUI::SetTextColor1(DWORD color) {
  textColor1 = color;
  Invalidate();
}

void CLabelUI::SetTextShadowColorA(DWORD color) {
  textShadowColorA = color;
  Invalidate();
}

void CLabelUI::SetTextShadowColorB(DWORD color) {
  textShadowColorB = color;
  Invalidate();
}

void CLabelUI::SetStrokeColor(DWORD color) {
  strokeColor = color;
  Invalidate();
}

void CLabelUI::SetShadowOffset(int offset, int angle) {
  // An angle outside -180..180 is ignored and the old offset is kept.
  if (angle > 180 || angle < -180) {
    return;
  }
  // The offset is folded into layoutRect's top and left. For example, top 5, left 3, offset 2 and
  // angle 45 store {3, 1}. PaintEffectText later scales the first value as the x shift and the
  // second as the y shift.
  LONG top = layoutRect.top;
  LONG left = layoutRect.left;
  if (angle >= 0) {
    top -= offset;
  } else {
    top += offset;
  }
  if (angle > -90 && angle <= 90) {
    left -= offset;
  } else {
    left += offset;
  }
  shadowOffset[0] = static_cast<float>(top);
  shadowOffset[1] = static_cast<float>(left);
  Invalidate();
}

CUIString CLabelUI::ExpandedText() const {
  // The expansion works on a copy, so text keeps its language tokens.
  CUIString expanded = text;
  CPaintHost::ExpandLanguageTokens(expanded);
  return expanded;
}

CUISize CLabelUI::MeasureSize(CUISize available) {
  // When both sizes are fixed, the fixed size is returned without measuring, and the cache is left
  // alone.
  if (fixedSize.cx > 0 && fixedSize.cy > 0) {
    return fixedSize;
  }
  // A different available size makes the cached measurement stale.
  if (available.cx != lastAvailable.cx || available.cy != lastAvailable.cy) {
    measureStale = true;
  }
  if (!measureStale) {
    return measuredSize;
  }
  measureStale = false;
  lastAvailable = available;
  const CUIString expanded = ExpandedText();

  const bool singleLine = (textStyle & DT_SINGLELINE) != 0;
  LONG widthBound;
  LONG heightBound;
  LONG singleLineHeight = 0;
  if (singleLine) {
    LONG fontHeight = 0;
    if (host != nullptr) {
      fontHeight = FromPixels(host->FontInfo(fontIndex)->textMetrics.tmHeight);
    }
    // For example, a font height of 16 with top and bottom padding of 2 gives 16 + 8 + 4 = 28. A
    // fixed height overrides this.
    singleLineHeight = fixedSize.cy != 0 ? fixedSize.cy : fontHeight + 8 + textPadding.top + textPadding.bottom;
    if (fixedSize.cx != 0) {
      // A fixed width with a free height: the natural height, every time (not 0 on the first call).
      measuredSize = CUISize(fixedSize.cx, singleLineHeight);
      return measuredSize;
    }
    // A single line is measured with width bound 99999, so it is never wrapped and only its own
    // width is found.
    widthBound = 99999;
    heightBound = singleLineHeight;
  } else {
    heightBound = fixedSize.cy > 0 ? fixedSize.cy : 99999;
    // Multi-line text wraps at the fixed width if there is one, otherwise at the available width.
    widthBound = fixedSize.cx > 0 ? fixedSize.cx : available.cx;
  }

  // Measured with the font of the host's DPI, in its pixels.
  RECT rc = {0, 0, ToPixels(widthBound), ToPixels(heightBound)};
  // The alignment bits are stripped, and DT_CALCRECT makes the drawing call only size rc.
  const UINT style = (textStyle & ~(DT_CENTER | DT_RIGHT)) | DT_CALCRECT;
  HDC dc = host != nullptr ? host->PaintDC() : nullptr;
  if (dc != nullptr && !expanded.IsEmpty()) {
    if (showHtml) {
      int linkCount = 0;
      CRenderer::DrawHtmlText(dc, host, rc, expanded, 0, nullptr, nullptr, linkCount, fontIndex, style);
    } else {
      CRenderer::DrawPlainText(dc, host, rc, expanded, 0, fontIndex, style);
    }
  } else {
    // With no device context or empty text the text measures 0 by 0, though padding is still added
    // below.
    rc.right = 0;
    rc.bottom = 0;
  }
  // The measured size is converted back to layout units.
  rc = RECT{0, 0, FromPixels(rc.right - rc.left), FromPixels(rc.bottom - rc.top)};
  LONG width = fixedSize.cx != 0 ? fixedSize.cx : (rc.right - rc.left) + textPadding.left + textPadding.right;
  LONG height = fixedSize.cy != 0 ? fixedSize.cy : (rc.bottom - rc.top) + textPadding.top + textPadding.bottom;
  if (singleLine) {
    // A single line always takes the line height found above, whatever height the text measured.
    height = singleLineHeight;
  }
  // For example, a width of 100 becomes 103. A fixed width is never widened.
  if (effectEnabled && fixedSize.cx <= 0) {
    // GDI+ glyphs come out wider than the GDI measurement.
    width = static_cast<LONG>(static_cast<double>(width) * 1.03);
  }
  measuredSize = CUISize(width, height);
  return measuredSize;
}

void CLabelUI::FillSolid(HDC hdc, DWORD color) {
  const DWORD adjusted = AdjustedColor(color);
  // An opaque color fills paintRect; a translucent one fills itemRect.
  CRenderer::DrawColor(hdc, (adjusted >> 24) == 0xFF ? paintRect : itemRect, adjusted);
}

void CLabelUI::PaintBackgroundColor(HDC hdc) {
  // The disabled background replaces the base background only when it has been set.
  if (!IsEnabled() && disabledBackgroundColor != 0) {
    FillSolid(hdc, disabledBackgroundColor);
    return;
  }
  CControlUI::PaintBackgroundColor(hdc);
}

void CLabelUI::TakeDefaultColors() {
  if (host == nullptr) {
    return;
  }
  // A field still at 0 gets the host's default written into it. Once written, that color stays.
  if (textColor == 0) {
    textColor = host->DefaultFontColor();
  }
  if (disabledTextColor == 0) {
    disabledTextColor = host->DefaultDisabledColor();
  }
}

void CLabelUI::DrawNormalText(HDC hdc, const RECT& rc, DWORD color) {
  RECT rect = rc;
  if (showHtml) {
    int linkCount = 0;
    // The link count is required by DrawHtmlText but not used here.
    CRenderer::DrawHtmlText(hdc, host, rect, text, color, nullptr, nullptr, linkCount, fontIndex, textStyle);
  } else {
    CRenderer::DrawPlainText(hdc, host, rect, text, color, fontIndex, textStyle);
  }
}

RECT CLabelUI::TextRect() const {
  // Padding is in layout units and is converted to pixels before insetting itemRect.
  const RECT pad = ToPixels(textPadding);
  return RECT{itemRect.left + pad.left, itemRect.top + pad.top, itemRect.right - pad.right,
              itemRect.bottom - pad.bottom};
}

void CLabelUI::PaintText(HDC hdc) {
  TakeDefaultColors();
  RECT rc = TextRect();
  // The plain path skips empty text. The effect path still sets up its GDI+ objects.
  if (!effectEnabled) {
    if (text.IsEmpty()) {
      return;
    }
    DrawNormalText(hdc, rc, IsEnabled() ? textColor : disabledTextColor);
    return;
  }
  PaintEffectText(hdc, rc);
}

void CLabelUI::PaintEffectText(HDC hdc, const RECT& rc) {
  CEffectText effect(hdc, effectCache, host, fontIndex, textStyle, textRenderingHint);
  // If the font, format or graphics object is missing, nothing is drawn.
  if (!effect.IsReady()) {
    return;
  }
  const CUIString expanded = ExpandedText();
  const float x = static_cast<float>(rc.left);
  const float y = static_cast<float>(rc.top);
  const float w = static_cast<float>(rc.right - rc.left);
  const float h = static_cast<float>(rc.bottom - rc.top);
  // By default the gradient spans the text rectangle's height. For a rectangle 30 pixels high it
  // runs over those 30 pixels.
  const int length = gradientLength != 0 ? ToPixels(gradientLength) : rc.bottom - rc.top;
  // Offsets are layout units; the stroke is one of them wide.
  const float scale = host != nullptr ? static_cast<float>(host->Dpi()) / kLogicalDpi : 1.0f;
  const float offsetX = shadowOffset[0] * scale;
  const float offsetY = shadowOffset[1] * scale;

  // When textColor1 is 0xFFFFFFFF, both ends are textColor, so the fill is solid.
  void* textBrush = effectCache.Gradient(CEffectTextCache::TextBrush, gradientAngle, length, textColor,
                                        textColor1 == 0xFFFFFFFF ? textColor : textColor1);

  if (luminousEnabled && w >= 1.0f && h >= 1.0f) {
    const int bigW = static_cast<int>(w);
    const int bigH = static_cast<int>(h);
    // The glow works at a reduced size. For example, w 120, h 30 and fuzzy 3 give a 40 by 10
    // bitmap, clamped to at least 1 by 1.
    int smallW = static_cast<int>(w / luminousFuzzy);
    int smallH = static_cast<int>(h / luminousFuzzy);
    smallW = smallW < 1 ? 1 : smallW;
    smallH = smallH < 1 ? 1 : smallH;
    Gdiplus::GpBitmap* big = nullptr;
    Gdiplus::GpBitmap* small = nullptr;
    Gdiplus::GpGraphics* bigGraphics = nullptr;
    Gdiplus::GpGraphics* smallGraphics = nullptr;
    // Each failed creation leaves its pointer null, and the glow is then skipped.
    GdipCreateBitmapFromScan0(bigW, bigH, 0, PixelFormat32bppARGB, nullptr, &big);
    GdipCreateBitmapFromScan0(smallW, smallH, 0, PixelFormat32bppARGB, nullptr, &small);
    if (big != nullptr && small != nullptr) {
      GdipGetImageGraphicsContext(big, &bigGraphics);
      GdipGetImageGraphicsContext(small, &smallGraphics);
    }
    if (bigGraphics != nullptr && smallGraphics != nullptr) {
      GdipSetSmoothingMode(bigGraphics, Gdiplus::SmoothingModeAntiAlias);
      GdipSetTextRenderingHint(bigGraphics, static_cast<Gdiplus::TextRenderingHint>(textRenderingHint));
      GdipSetCompositingQuality(bigGraphics, Gdiplus::CompositingQualityAssumeLinear);
      GdipSetInterpolationMode(smallGraphics, Gdiplus::InterpolationModeHighQualityBicubic);
      GdipSetPixelOffsetMode(smallGraphics, Gdiplus::PixelOffsetModeNone);
      effect.Draw(expanded, textBrush, 0.0f, 0.0f, w, h, bigGraphics);
      // Shrinking the text here and stretching it back below blurs it into the glow.
      GdipDrawImageRectI(smallGraphics, big, 0, 0, smallW, smallH);
      // The sharp text is cleared so that only the blurred copy, shifted by the shadow offset,
      // goes back in.
      GdipGraphicsClear(bigGraphics, 0);
      GdipDrawImageRectI(bigGraphics, small, static_cast<int>(offsetX), static_cast<int>(offsetY), bigW, bigH);
      // The glow is composited at the text rectangle's corner on the paint's graphics, under the
      // text drawn next.
      GdipDrawImageI(static_cast<Gdiplus::GpGraphics*>(effect.Graphics()), big, rc.left, rc.top);
    }
    // The graphics objects are deleted before the bitmaps they draw on.
    if (smallGraphics != nullptr) {
      GdipDeleteGraphics(smallGraphics);
    }
    if (bigGraphics != nullptr) {
      GdipDeleteGraphics(bigGraphics);
    }
    if (small != nullptr) {
      GdipDisposeImage(small);
    }
    if (big != nullptr) {
      GdipDisposeImage(big);
    }
  }

  // The stroke is four copies of the text, shifted one scaled unit left, right, up and down, drawn
  // before the shadow and the main text.
  if (strokeEnabled && strokeColor != 0) {
    // The stroke brush spans the rectangle's height plus 2 and uses one color at both ends.
    void* strokeBrush = effectCache.Gradient(CEffectTextCache::StrokeBrush, gradientAngle, (rc.bottom - rc.top) + 2,
                                             strokeColor, strokeColor);
    effect.Draw(expanded, strokeBrush, x - scale, y, w, h);
    effect.Draw(expanded, strokeBrush, x + scale, y, w, h);
    effect.Draw(expanded, strokeBrush, x, y - scale, w, h);
    effect.Draw(expanded, strokeBrush, x, y + scale, w, h);
  }
  if (shadowEnabled && (textShadowColorA != 0 || textShadowColorB != 0)) {
    // Like the fill, the shadow is solid when textShadowColorB is 0xFFFFFFFF.
    void* shadowBrush =
        effectCache.Gradient(CEffectTextCache::ShadowBrush, gradientAngle, length, textShadowColorA,
                             textShadowColorB == 0xFFFFFFFF ? textShadowColorA : textShadowColorB);
    effect.Draw(expanded, shadowBrush, x + offsetX, y + offsetY, w, h);
  }
  // The main text is drawn last, over the glow, stroke and shadow.
  effect.Draw(expanded, textBrush, x, y, w, h);
}

}  // namespace SkinUI
