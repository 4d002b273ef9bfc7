#pragma once

// Controls layer (ui/controls).

#include <windows.h>

#include "ui/controls/LabelUI.h"

namespace SkinUI {

// A label the user presses: state images and colours for normal, hot, pushed, focused and
// disabled, an optional cross-fade between the normal and hot images, and "click" through
// Activate. Its image specs are its own; their images belong to the host's cache.
class CButtonUI : public CLabelUI {
public:
  enum : UINT {
    StateFocused = 0x1,
    StateDisabled = 0x4,
    StateHot = 0x8,
    StatePushed = 0x10,
    // Space went down on the focused button (not as a repeat) and has not come up yet.
    StateKeyPushed = 0x20,
    StateCaptured = 0x40,
  };
  // Host timer of the cross-fade.
  static const int kFadeTimerId = 11;
  static const UINT kFadeTimerPeriod = 30;

  CButtonUI();
  ~CButtonUI() override;

  const wchar_t* ControlClass() const override;
  void* FindInterface(const wchar_t* name) override;
  UINT ControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool enable = true) override;
  void ProcessEvent(UIEvent& event) override;
  void SetAttribute(const wchar_t* name, const wchar_t* value) override;
  void PaintBackgroundColor(HDC hdc) override;
  void PaintStateImage(HDC hdc) override;
  void PaintText(HDC hdc) override;
  void PaintBorder(HDC hdc) override;

  UINT ButtonState() const { return buttonState; }
  BYTE FadeAlpha() const { return fadeAlpha; }

  CUIString NormalImage() const { return normalImage.attributeText; }
  void SetNormalImage(const wchar_t* text);
  CUIString HotImage() const { return hotImage.attributeText; }
  void SetHotImage(const wchar_t* text);
  CUIString PushedImage() const { return pushedImage.attributeText; }
  void SetPushedImage(const wchar_t* text);
  CUIString FocusedImage() const { return focusedImage.attributeText; }
  void SetFocusedImage(const wchar_t* text);
  CUIString DisabledImage() const { return disabledImage.attributeText; }
  void SetDisabledImage(const wchar_t* text);
  CUIString HotForegroundImage() const { return hotForegroundImage.attributeText; }
  void SetHotForegroundImage(const wchar_t* text);
  // One image holding the normal, pushed, hot, focused and disabled pictures side by side.
  void SetFiveStateImage(const wchar_t* text);
  // The specs as parsed, for callers that inspect source rectangles.
  const ImageDrawSpec& NormalImageSpec() const { return normalImage; }
  const ImageDrawSpec& PushedImageSpec() const { return pushedImage; }
  const ImageDrawSpec& HotImageSpec() const { return hotImage; }
  const ImageDrawSpec& FocusedImageSpec() const { return focusedImage; }
  const ImageDrawSpec& DisabledImageSpec() const { return disabledImage; }

  BYTE FadeDelta() const { return fadeDelta; }
  void SetFadeDelta(BYTE step) { fadeDelta = step; }

  DWORD HotBackgroundColor() const { return hotBackgroundColor; }
  void SetHotBackgroundColor(DWORD color) { hotBackgroundColor = color; }
  DWORD HotTextColor() const { return hotTextColor; }
  void SetHotTextColor(DWORD color) { hotTextColor = color; }
  DWORD HotBorderColor() const { return hotBorderColor; }
  void SetHotBorderColor(DWORD color) { hotBorderColor = color; }
  DWORD PushedTextColor() const { return pushedTextColor; }
  void SetPushedTextColor(DWORD color) { pushedTextColor = color; }
  DWORD FocusedTextColor() const { return focusedTextColor; }
  void SetFocusedTextColor(DWORD color) { focusedTextColor = color; }
  DWORD FocusedBackgroundColor() const { return focusedBackgroundColor; }
  void SetFocusedBackgroundColor(DWORD color) { focusedBackgroundColor = color; }

  CUIString CursorName() const { return cursorName; }
  void SetCursorName(const wchar_t* name);

protected:
  UINT buttonState;
  CUIString cursorName;
  DWORD hotBackgroundColor;
  DWORD hotTextColor;
  DWORD hotBorderColor;
  DWORD pushedTextColor;
  DWORD focusedTextColor;
  DWORD focusedBackgroundColor;
  BYTE fadeAlpha;
  BYTE fadeDelta;
  ImageDrawSpec normalImage;
  ImageDrawSpec hotImage;
  ImageDrawSpec hotForegroundImage;
  ImageDrawSpec pushedImage;
  ImageDrawSpec focusedImage;
  ImageDrawSpec disabledImage;

private:
  // The button's own handling of an event; false when the label's handling follows.
  bool ConsumeEvent(UIEvent& event);
  void OnPress(const UIEvent& event);
  void OnDrag(const UIEvent& event);
  void OnRelease(const UIEvent& event);
  void OnMouseEnter(const UIEvent& event);
  // False when the label's handling follows.
  bool OnMouseLeave(const UIEvent& event);
  // Space presses at key-up, Enter at its first key-down; false for other keys.
  bool OnKeyDown(const UIEvent& event);
  bool OnKeyUp(const UIEvent& event);
  bool TakesKeys() const;
  void OnFadeTick();
  void SetImage(ImageDrawSpec& spec, const wchar_t* text);
  void RefreshDerivedState();
  void PaintNormalState(HDC hdc);
  bool Inside(const UIEvent& event) const;
};

}  // namespace SkinUI
