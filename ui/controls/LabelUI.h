#pragma once

// Controls layer (ui/controls).

#include <windows.h>

#include "ui/controls/EffectText.h"
#include "ui/window/ControlUI.h"

namespace SkinUI {

// A control showing one text: plain or markup through the renderer, or, with the effect on,
// through GDI+ with gradient, glow, outline and shadow. Measures its text for the layouts.
class CLabelUI : public CControlUI {
public:
  CLabelUI();
  ~CLabelUI() override;

  const wchar_t* ControlClass() const override;
  void* FindInterface(const wchar_t* name) override;
  void SetText(const wchar_t* text) override;
  void SetFixedWidth(int cx) override;
  void SetFixedHeight(int cy) override;
  void AttachHost(CPaintHost* host, CControlUI* parent, bool init = true) override;
  void ProcessEvent(UIEvent& event) override;
  void SetAttribute(const wchar_t* name, const wchar_t* value) override;
  CUISize MeasureSize(CUISize available) override;
  void PaintBackgroundColor(HDC hdc) override;
  void PaintText(HDC hdc) override;

  UINT TextStyle() const { return textStyle; }
  void SetTextStyle(UINT flags);
  bool IsMultiLine() const { return (textStyle & DT_SINGLELINE) == 0; }
  void SetMultiLine(bool multiLine);
  DWORD TextColor() const { return textColor; }
  void SetTextColor(DWORD color);
  DWORD DisabledTextColor() const { return disabledTextColor; }
  void SetDisabledTextColor(DWORD color);
  DWORD DisabledBackgroundColor() const { return disabledBackgroundColor; }
  void SetDisabledBackgroundColor(DWORD color);
  int Font() const { return fontIndex; }
  void SetFont(int index);
  CUIRect TextPadding() const { return textPadding; }
  void SetTextPadding(const CUIRect& rect);
  bool IsShowHtml() const { return showHtml; }
  void SetShowHtml(bool show);

  bool IsEffectEnabled() const { return effectEnabled; }
  void SetEffectEnabled(bool on);
  bool IsLuminousEnabled() const { return luminousEnabled; }
  void SetLuminousEnabled(bool on);
  bool IsStrokeEnabled() const { return strokeEnabled; }
  void SetStrokeEnabled(bool on);
  bool IsShadowEnabled() const { return shadowEnabled; }
  void SetShadowEnabled(bool on);
  int TextRenderingHint() const { return textRenderingHint; }
  void SetTextRenderingHint(int hint);
  float LuminousFuzzy() const { return luminousFuzzy; }
  void SetLuminousFuzzy(float fuzzy);
  int GradientLength() const { return gradientLength; }
  void SetGradientLength(int length);
  int GradientAngle() const { return gradientAngle; }
  void SetGradientAngle(int angle);
  DWORD TextColor1() const { return textColor1; }
  void SetTextColor1(DWORD color);
  DWORD TextShadowColorA() const { return textShadowColorA; }
  void SetTextShadowColorA(DWORD color);
  DWORD TextShadowColorB() const { return textShadowColorB; }
  void SetTextShadowColorB(DWORD color);
  DWORD StrokeColor() const { return strokeColor; }
  void SetStrokeColor(DWORD color);
  // First value: the shadow's y offset, second: its x offset (see SetShadowOffset).
  const float* ShadowOffset() const { return shadowOffset; }
  void SetShadowOffset(int offset, int angle);

protected:
  // Solid fill as the base does it: paintRect when opaque, itemRect otherwise.
  void FillSolid(HDC hdc, DWORD color);
  // The item's pixel rectangle inside the text padding.
  RECT TextRect() const;
  // The text in normal mode, through the renderer, in the colour given.
  void DrawNormalText(HDC hdc, const RECT& rc, DWORD color);
  // Copies the host's default text colours into zero fields.
  void TakeDefaultColors();
  CUIString ExpandedText() const;

  DWORD textColor;
  DWORD disabledTextColor;
  DWORD disabledBackgroundColor;
  int fontIndex;
  UINT textStyle;
  CUIRect textPadding;
  bool showHtml;
  CUISize lastAvailable;
  CUISize measuredSize;
  bool measureStale;
  float luminousFuzzy;
  int gradientLength;
  int gradientAngle;
  bool effectEnabled;
  bool luminousEnabled;
  bool strokeEnabled;
  bool shadowEnabled;
  DWORD textColor1;
  DWORD textShadowColorA;
  DWORD textShadowColorB;
  DWORD strokeColor;
  float shadowOffset[4];
  int textRenderingHint;
  // The effect text's GDI+ objects, kept between paints while the label has its host (whose
  // GDI+ they belong to).
  CEffectTextCache effectCache;

private:
  void PaintEffectText(HDC hdc, const RECT& rc);
};

}  // namespace SkinUI
