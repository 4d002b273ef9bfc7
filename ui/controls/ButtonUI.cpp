/*
 * Implements a push button on top of a label. A word of state bits (hot, pushed, captured,
 * key-pushed, focused, disabled) is driven by mouse, keyboard and focus events and selects the
 * image, text colour, background and border painted. A click comes from a release inside after a
 * press inside, from a Space released after being pressed on the button, or from Enter. Each click
 * goes through Activate, which sends the host a click notification. With a fade delta set,
 * entering or leaving starts a timer whose ticks move fadeAlpha between 0 and 255 to cross-fade
 * the normal and hot images.
 */
#include "ui/controls/ButtonUI.h"

#include <objidl.h>
#include <gdiplus.h>
#include <stdlib.h>
#include <wchar.h>

#include "ui/base/AttributeValues.h"
#include "ui/controls/EffectText.h"
#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

using namespace Gdiplus::DllExports;

namespace {

// Any name other than arrow, including an empty one, shows the hand cursor.
void SetSystemCursor(const wchar_t* cursorName) {
  ::SetCursor(LoadCursorW(nullptr, wcscmp(cursorName, L"arrow") == 0 ? IDC_ARROW : IDC_HAND));
}

}  // namespace

CButtonUI::CButtonUI()
    : buttonState(0),
      cursorName(L"hand"),
      hotBackgroundColor(0),
      hotTextColor(0),
      hotBorderColor(0),
      pushedTextColor(0),
      focusedTextColor(0),
      focusedBackgroundColor(0),
      fadeAlpha(255),
      fadeDelta(0) {
  // Buttons default to single-line text centred both ways; attributes applied later can change
  // this.
  textStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

CButtonUI::~CButtonUI() = default;

const wchar_t* CButtonUI::ControlClass() const {
  return L"Button";
}

void* CButtonUI::FindInterface(const wchar_t* name) {
  if (name != nullptr && wcscmp(name, L"Button") == 0) {
    return this;
  }
  return CLabelUI::FindInterface(name);
}

UINT CButtonUI::ControlFlags() const {
  // A tab stop only when keyboard use is enabled, and the cursor flag only while enabled.
  UINT flags = IsKeyboardEnabled() ? static_cast<UINT>(ControlFlagTabStop) : 0u;
  if (IsEnabled()) {
    flags |= ControlFlagSetCursor;
  }
  return flags;
}

bool CButtonUI::Activate() {
  // A click is notified only when the label's activation succeeds.
  if (!CLabelUI::Activate()) {
    return false;
  }
  if (host != nullptr) {
    host->Notify(this, L"click", 0, 0, false, true);
  }
  return true;
}

void CButtonUI::SetEnabled(bool enable) {
  CLabelUI::SetEnabled(enable);
  if (!IsEnabled()) {
    // Disabling clears every state bit, so a press or hover in progress is dropped.
    buttonState = 0;
  }
}

bool CButtonUI::Inside(const UIEvent& event) const {
  return PtInRect(&itemRect, event.mousePoint) != FALSE;
}

void CButtonUI::ProcessEvent(UIEvent& event) {
  // Events that ConsumeEvent leaves unhandled go to the label.
  if (PassOnMouseEvent(event)) {
    return;
  }
  if (!ConsumeEvent(event)) {
    CLabelUI::ProcessEvent(event);
  }
}

bool CButtonUI::ConsumeEvent(UIEvent& event) {
  switch (event.kind) {
    // Focus changes only repaint and still reach the label.
    case UIEventKind::SetFocus:
      Invalidate();
      return false;
    case UIEventKind::KillFocus:
      // A Space held while the focus leaves presses nothing when it comes up.
      buttonState &= ~StateKeyPushed;
      Invalidate();
      return false;
    case UIEventKind::KeyDown:
      return OnKeyDown(event);
    case UIEventKind::KeyUp:
      return OnKeyUp(event);
    case UIEventKind::ButtonDown:
    // A double click counts as a press, so a quick second click still pushes the button.
    case UIEventKind::DoubleClick:
      OnPress(event);
      return true;
    case UIEventKind::MouseMove:
      OnDrag(event);
      return true;
    case UIEventKind::ButtonUp:
      OnRelease(event);
      return true;
    case UIEventKind::ContextMenu:
      if (IsContextMenuUsed() && IsEnabled() && host != nullptr) {
        host->Notify(this, L"menu", event.wParam, event.lParam, false, true);
      }
      return true;
    case UIEventKind::MouseEnter:
      OnMouseEnter(event);
      // Mouse enter still reaches the label; mouse leave reaches it only when the pointer has
      // really left.
      return false;
    case UIEventKind::MouseLeave:
      return OnMouseLeave(event);
    case UIEventKind::SetCursor:
      SetSystemCursor(cursorName);
      return true;
    case UIEventKind::Timer:
      // Timers other than the fade timer go on to the label.
      if (event.wParam != static_cast<WPARAM>(kFadeTimerId)) {
        return false;
      }
      OnFadeTick();
      return true;
    default:
      return false;
  }
}

bool CButtonUI::TakesKeys() const {
  return IsVisible() && IsKeyboardEnabled() && IsEnabled();
}

// As the system's buttons do: a key held down elsewhere (on a box that went away at its first
// key-down) reaches this button only as repeats or as its key-up, and presses nothing.
bool CButtonUI::OnKeyDown(const UIEvent& event) {
  if (!TakesKeys() || (event.keyChar != L' ' && event.keyChar != L'\r')) {
    return false;
  }
  const bool repeat = (event.lParam & 0x40000000) != 0;  // the key was already down
  if (repeat) {
    return true;
  }
  // Enter activates at once on key-down; Space only marks the key-pushed state and activates on
  // key-up.
  if (event.keyChar == L'\r') {
    Activate();
    return true;
  }
  buttonState |= StateKeyPushed;
  Invalidate();
  return true;
}

bool CButtonUI::OnKeyUp(const UIEvent& event) {
  // Any other key, or a Space coming up with no Space down on this button, is passed on.
  if (event.keyChar != L' ' || (buttonState & StateKeyPushed) == 0) {
    return false;
  }
  // The listeners run while the button still shows pushed.
  if (TakesKeys()) {
    Activate();
  }
  buttonState &= ~StateKeyPushed;
  Invalidate();
  return true;
}

void CButtonUI::OnPress(const UIEvent& event) {
  if (Inside(event) && IsEnabled()) {
    // Captured keeps the press tracked when the pointer leaves; pushed shows only while the
    // pointer is inside.
    buttonState |= StatePushed | StateCaptured;
    Invalidate();
  }
}

void CButtonUI::OnDrag(const UIEvent& event) {
  if ((buttonState & StateCaptured) == 0) {
    return;
  }
  // Dragging off the button un-pushes it and dragging back re-pushes it, without releasing the
  // capture.
  if (Inside(event)) {
    buttonState |= StatePushed;
  } else {
    buttonState &= ~StatePushed;
  }
  Invalidate();
}

void CButtonUI::OnRelease(const UIEvent& event) {
  if ((buttonState & StateCaptured) == 0) {
    return;
  }
  // The listeners run while the button still shows pushed.
  if (Inside(event) && IsEnabled()) {
    Activate();
  }
  // Both bits clear even when the release lands outside, in which case no click happens.
  buttonState &= ~(StatePushed | StateCaptured);
  Invalidate();
}

void CButtonUI::OnMouseEnter(const UIEvent& event) {
  if (Inside(event)) {
    if (IsEnabled() && (buttonState & StateHot) == 0) {
      buttonState |= StateHot;
      Invalidate();
    }
    if (host != nullptr) {
      host->Notify(this, L"mouseenter", 0, 0, false, true);
    }
  }
  if (fadeDelta != 0 && host != nullptr) {
    host->StartTimer(this, kFadeTimerId, kFadeTimerPeriod);
  }
}

bool CButtonUI::OnMouseLeave(const UIEvent& event) {
  if (Inside(event)) {
    // The mouse went onto a control lying on the button: wait for the next hover change.
    if (host != nullptr) {
      // The button stays hot and keeps listening until a later leave finds the pointer outside.
      host->AddLeaveListener(this);
    }
    return true;
  }
  if (IsEnabled() && (buttonState & StateHot) != 0) {
    buttonState &= ~StateHot;
    Invalidate();
  }
  if (host != nullptr) {
    host->Notify(this, L"mouseleave", 0, 0, false, true);
    host->RemoveLeaveListener(this);
    if (fadeDelta != 0) {
      host->StartTimer(this, kFadeTimerId, kFadeTimerPeriod);
    }
  }
  return false;
}

void CButtonUI::OnFadeTick() {
  // Hot: the normal image fades out (its alpha falls to 0); else it fades back in to 255.
  const bool hot = (buttonState & StateHot) != 0;
  // E.g. with a delta of 40 while hot, alpha falls from 255 to 215, 175 and on to 15. Because 15
  // <= 40 it then snaps to 0 and the timer stops. The snap keeps the byte from wrapping below 0 or
  // above 255.
  const bool done = hot ? fadeAlpha <= fadeDelta : fadeAlpha >= 255 - fadeDelta;
  if (done) {
    fadeAlpha = hot ? 0 : 255;
    if (host != nullptr) {
      host->StopTimer(this, kFadeTimerId);
    }
  } else {
    fadeAlpha = static_cast<BYTE>(hot ? fadeAlpha - fadeDelta : fadeAlpha + fadeDelta);
  }
  Invalidate();
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
  if (wcscmp(name, L"normalimage") == 0) {
    SetNormalImage(value);
  } else if (wcscmp(name, L"hotimage") == 0) {
    SetHotImage(value);
  } else if (wcscmp(name, L"pushedimage") == 0) {
    SetPushedImage(value);
  } else if (wcscmp(name, L"focusedimage") == 0) {
    SetFocusedImage(value);
  } else if (wcscmp(name, L"disabledimage") == 0) {
    SetDisabledImage(value);
  } else if (wcscmp(name, L"foreimage") == 0) {
    SetForegroundImage(value);
  } else if (wcscmp(name, L"hotforeimage") == 0) {
    SetHotForegroundImage(value);
  } else if (wcscmp(name, L"fivestatusimage") == 0) {
    SetFiveStateImage(value);
  } else if (wcscmp(name, L"fadedelta") == 0) {
    // Only the low byte of the number is kept, so 300 becomes 44.
    SetFadeDelta(static_cast<BYTE>(ParseDecimal(value) & 0xFF));
  } else if (wcscmp(name, L"hotbkcolor") == 0) {
    SetHotBackgroundColor(ParseColor(value));
  } else if (wcscmp(name, L"hottextcolor") == 0) {
    SetHotTextColor(ParseColor(value));
  } else if (wcscmp(name, L"hotbordercolor") == 0) {
    SetHotBorderColor(ParseColor(value));
  } else if (wcscmp(name, L"pushedtextcolor") == 0) {
    SetPushedTextColor(ParseColor(value));
  } else if (wcscmp(name, L"focusedtextcolor") == 0) {
    SetFocusedTextColor(ParseColor(value));
  } else if (wcscmp(name, L"focusedbkcolor") == 0) {
    SetFocusedBackgroundColor(ParseColor(value));
  } else if (wcscmp(name, L"cursor") == 0) {
    SetCursorName(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

void CButtonUI::SetImage(ImageDrawSpec& spec, const wchar_t* newText) {
  const wchar_t* value = newText != nullptr ? newText : L"";
  // Unchanged text is skipped only when the spec already holds an image; otherwise the text is set
  // again and the button repaints.
  if (spec.image != nullptr && spec.attributeText == value) {
    return;
  }
  spec.SetAttributeText(value);
  Invalidate();
}

void CButtonUI::SetNormalImage(const wchar_t* newText) {
  SetImage(normalImage, newText);
}

void CButtonUI::SetHotImage(const wchar_t* newText) {
  SetImage(hotImage, newText);
}

void CButtonUI::SetPushedImage(const wchar_t* newText) {
  SetImage(pushedImage, newText);
}

void CButtonUI::SetFocusedImage(const wchar_t* newText) {
  SetImage(focusedImage, newText);
}

void CButtonUI::SetDisabledImage(const wchar_t* newText) {
  SetImage(disabledImage, newText);
}

void CButtonUI::SetHotForegroundImage(const wchar_t* newText) {
  SetImage(hotForegroundImage, newText);
}

void CButtonUI::SetFiveStateImage(const wchar_t* newText) {
  const wchar_t* value = newText != nullptr ? newText : L"";
  // The five states take equal slices of one strip in this order: normal, pushed, hot, focused,
  // disabled.
  ImageDrawSpec* specs[5] = {&normalImage, &pushedImage, &hotImage, &focusedImage, &disabledImage};
  for (int k = 0; k < 5; ++k) {
    ImageDrawSpec& spec = *specs[k];
    spec.SetAttributeText(value);
    DrawImageSpec(nullptr, spec);
    // spec.image is read after the draw call; a spec without an image gets no slice.
    if (spec.image == nullptr) {
      continue;
    }
    // E.g. a 500x40 strip gives 100-pixel slices, and the hot slice (k 2) spans x 200 to 300.
    const LONG w = spec.image->width / 5;
    const LONG h = spec.image->height;
    spec.sourceRect = CUIRect(k * w, 0, (k + 1) * w, h);
    // A floating button with no fixed size takes the size of one slice.
    if (k == 0 && floating && fixedSize.cx == 0 && fixedSize.cy == 0) {
      fixedSize = CUISize(w, h);
    }
  }
  Invalidate();
}

void CButtonUI::SetCursorName(const wchar_t* newName) {
  cursorName = newName != nullptr ? newName : L"";
  // The cursor changes at once only when the button is enabled, the host has a window and the
  // pointer lies inside the button.
  if (!IsEnabled() || host == nullptr || host->WindowHandle() == nullptr) {
    return;
  }
  POINT pt;
  if (!GetCursorPos(&pt) || !ScreenToClient(host->WindowHandle(), &pt)) {
    return;
  }
  // Only arrow and hand are applied here; other names take effect at the next set-cursor event,
  // which shows the hand.
  if (PtInRect(&itemRect, pt) && (cursorName == L"arrow" || cursorName == L"hand")) {
    SetSystemCursor(cursorName);
  }
}

void CButtonUI::RefreshDerivedState() {
  // The focused and disabled bits are recomputed from the control at each paint rather than kept
  // by events.
  if (IsFocused()) {
    buttonState |= StateFocused;
  } else {
    buttonState &= ~StateFocused;
  }
  if (IsEnabled()) {
    buttonState &= ~StateDisabled;
  } else {
    buttonState |= StateDisabled;
  }
}

void CButtonUI::PaintNormalState(HDC hdc) {
  // Without fading, the normal image is drawn with its fade value untouched.
  if (fadeDelta == 0) {
    DrawImageSpec(hdc, normalImage);
    return;
  }
  if (fadeAlpha == 255) {
    normalImage.fade = 255;
    DrawImageSpec(hdc, normalImage);
    return;
  }
  // The image fading in is drawn last, on top.
  hotImage.fade = static_cast<BYTE>(255 - fadeAlpha);
  DrawImageSpec(hdc, hotImage);
  normalImage.fade = fadeAlpha;
  DrawImageSpec(hdc, normalImage);
}

void CButtonUI::PaintStateImage(HDC hdc) {
  RefreshDerivedState();
  // Priority is disabled, then pushed by mouse or key, then hot, then focused, then normal; a
  // state without its image falls back to the normal painting.
  if ((buttonState & StateDisabled) != 0) {
    if (!DrawImageSpec(hdc, disabledImage)) {
      PaintNormalState(hdc);
    }
  } else if ((buttonState & (StatePushed | StateKeyPushed)) != 0) {
    if (!DrawImageSpec(hdc, pushedImage)) {
      DrawImageSpec(hdc, normalImage);
    }
  } else if ((buttonState & StateHot) != 0) {
    if (fadeDelta != 0) {
      // Hot and fully faded shows only the hot image; mid-fade draws the normal image under the
      // hot one with complementary fades, e.g. alpha 100 gives normal 100 and hot 155.
      if (fadeAlpha == 0) {
        hotImage.fade = 255;
        DrawImageSpec(hdc, hotImage);
      } else {
        normalImage.fade = fadeAlpha;
        DrawImageSpec(hdc, normalImage);
        hotImage.fade = static_cast<BYTE>(255 - fadeAlpha);
        DrawImageSpec(hdc, hotImage);
      }
    } else if (!DrawImageSpec(hdc, hotImage)) {
      DrawImageSpec(hdc, normalImage);
    }
    // When a hot foreground image is drawn, the plain foreground image is skipped.
    if (DrawImageSpec(hdc, hotForegroundImage)) {
      return;
    }
  } else if ((buttonState & StateFocused) != 0) {
    if (!DrawImageSpec(hdc, focusedImage)) {
      PaintNormalState(hdc);
    }
  } else {
    PaintNormalState(hdc);
  }
  DrawImageSpec(hdc, foregroundImage);
}

void CButtonUI::PaintText(HDC hdc) {
  RefreshDerivedState();
  TakeDefaultColors();
  if (text.IsEmpty()) {
    return;
  }
  RECT rc = TextRect();
  DWORD color = IsEnabled() ? textColor : disabledTextColor;
  // A state colour of 0 counts as unset, so the enabled or disabled text colour stays.
  if ((buttonState & (StatePushed | StateKeyPushed)) != 0 && pushedTextColor != 0) {
    color = pushedTextColor;
  } else if ((buttonState & StateHot) != 0 && hotTextColor != 0) {
    color = hotTextColor;
  } else if ((buttonState & StateFocused) != 0 && focusedTextColor != 0) {
    color = focusedTextColor;
  }
  if (!effectEnabled) {
    DrawNormalText(hdc, rc, color);
    return;
  }
  // With effects on, the text is drawn through GDI+ with a solid brush of the chosen colour; if
  // the brush is not created, nothing is drawn.
  CEffectText effect(hdc, effectCache, host, fontIndex, textStyle, textRenderingHint);
  Gdiplus::GpSolidFill* brush = nullptr;
  GdipCreateSolidFill(color, &brush);
  if (brush == nullptr) {
    return;
  }
  effect.Draw(ExpandedText(), brush, static_cast<float>(rc.left), static_cast<float>(rc.top),
              static_cast<float>(rc.right - rc.left), static_cast<float>(rc.bottom - rc.top));
  GdipDeleteBrush(brush);
}

void CButtonUI::PaintBackgroundColor(HDC hdc) {
  if (!IsEnabled()) {
    CLabelUI::PaintBackgroundColor(hdc);
    return;
  }
  // Focus wins over hot, and a disabled button uses the label's painting.
  if (IsFocused() && focusedBackgroundColor != 0) {
    FillSolid(hdc, focusedBackgroundColor);
  } else if ((buttonState & StateHot) != 0 && hotBackgroundColor != 0) {
    FillSolid(hdc, hotBackgroundColor);
  } else {
    CControlUI::PaintBackgroundColor(hdc);
  }
}

void CButtonUI::PaintBorder(HDC hdc) {
  // The hot border applies only while hot with a hot colour set, and not when the button has focus
  // and a focus border colour is set. With neither a border colour nor a focus border colour, the
  // base draws as usual.
  const bool useHot = !(IsFocused() && focusBorderColor != 0) && (buttonState & StateHot) != 0 && hotBorderColor != 0;
  if (!useHot || (borderColor == 0 && focusBorderColor == 0)) {
    CLabelUI::PaintBorder(hdc);
    return;
  }
  // The base draws every shape of the outline in borderColor; lend it the hot colour.
  const DWORD saved = borderColor;
  borderColor = hotBorderColor;
  CLabelUI::PaintBorder(hdc);
  // The field is restored, so the hot colour does not outlast this paint.
  borderColor = saved;
}

}  // namespace SkinUI
