/*
 * Paint clips the requested area to the control's own itemRect, stores the overlap in paintRect,
 * lets an onPaint callback skip the control, then runs PaintContent and paints the cover control
 * over the result. PaintContent draws in a fixed order: background colour, background image, state
 * image, text, border, focus cue, so each stage paints over the ones before it. The stages read
 * itemRect and paintRect, so they rely on Paint having set paintRect first. A false result means
 * painting stopped at stopControl and is passed straight up.
 */
#include "ui/render/Renderer.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintClip.h"
#include "ui/window/PaintHost.h"

namespace SkinUI {

bool CControlUI::Paint(HDC hdc, const RECT& rect, CControlUI* stopControl) {
  // Reaching stopControl returns false, which every caller up the chain returns in turn, so
  // nothing after this control is painted.
  if (stopControl == this) {
    return false;
  }
  RECT clipped;
  // A control outside the requested area has its paintRect emptied and still reports true, so
  // painting of its siblings goes on.
  if (!IntersectRect(&clipped, &rect, &itemRect)) {
    paintRect = CUIRect();
    return true;
  }
  paintRect = clipped;
  // A callback that returns false suppresses this control's own drawing and its cover's, but
  // counts as success.
  if (onPaint && !onPaint(this)) {
    return true;
  }
  if (!PaintContent(hdc, paintRect, stopControl)) {
    return false;
  }
  if (cover != nullptr) {
    return cover->Paint(hdc, paintRect, nullptr);
  }
  return true;
}

bool CControlUI::PaintContent(HDC hdc, const RECT&, CControlUI*) {
  PaintClip roundClip;
  // Any rounded corner clips every later stage of this method to the rounded shape of itemRect.
  if (borderRound.cx > 0 || borderRound.cy > 0) {
    PaintClip::ClipToRoundRect(hdc, paintRect, itemRect, ToPixels(borderRound.cx), ToPixels(borderRound.cy),
                               roundClip);
  }
  PaintBackgroundColor(hdc);
  PaintBackgroundImage(hdc);
  PaintStateImage(hdc);
  PaintText(hdc);
  PaintBorder(hdc);
  PaintFocusCue(hdc);
  return true;
}

void CControlUI::PaintFocusCue(HDC hdc) {
  if (!IsFocused() || host == nullptr || (ControlFlags() & ControlFlagTabStop) == 0 || !host->ShowsFocusCues()) {
    return;
  }
  RECT cue = itemRect;
  // Two layout units are converted to pixels and taken off each side; a control too small to keep
  // any area after that shows no cue.
  const int inset = ToPixels(2);
  InflateRect(&cue, -inset, -inset);
  if (cue.right <= cue.left || cue.bottom <= cue.top) {
    return;
  }
  // Falls back from the cue colour to the host's default font colour, and then to opaque black
  // when both are zero.
  DWORD color = focusCueColor != 0 ? focusCueColor : host->DefaultFontColor();
  if (color == 0) {
    color = 0xFF000000;
  }
  // GDI dots only pens one pixel wide: a wider cue is that many dotted frames inside each other.
  for (int i = 0; i < ToPixels(1) && cue.right > cue.left && cue.bottom > cue.top; ++i) {
    CRenderer::DrawRect(hdc, cue, 1, AdjustedColor(color), PS_DOT);
    InflateRect(&cue, -1, -1);
  }
}

void CControlUI::PaintBackgroundColor(HDC hdc) {
  if (backgroundColor == 0) {
    return;
  }
  const DWORD first = AdjustedColor(backgroundColor);
  // Three colours give two gradients that meet halfway down: with itemRect top 10 and bottom 30,
  // mid is 20, so 10–20 blends first to second and 20–30 blends second to third.
  if (backgroundColor2 != 0 && backgroundColor3 != 0) {
    const LONG mid = (itemRect.top + itemRect.bottom) / 2;
    const RECT upper = {itemRect.left, itemRect.top, itemRect.right, mid};
    const RECT lower = {itemRect.left, mid, itemRect.right, itemRect.bottom};
    CRenderer::DrawGradient(hdc, upper, first, AdjustedColor(backgroundColor2), true, 8);
    CRenderer::DrawGradient(hdc, lower, AdjustedColor(backgroundColor2), AdjustedColor(backgroundColor3), true, 8);
  } else if (backgroundColor2 != 0) {
    CRenderer::DrawGradient(hdc, itemRect, first, AdjustedColor(backgroundColor2), true, 16);
  } else if ((first >> 24) == 0xFF) {
    CRenderer::DrawColor(hdc, paintRect, first);
  } else {
    // A translucent fill of only the dirty part would blend twice where repaints overlap.
    CRenderer::DrawColor(hdc, itemRect, first);
  }
}

void CControlUI::PaintBackgroundImage(HDC hdc) {
  DrawImageSpec(hdc, backgroundImage);
}

void CControlUI::PaintStateImage(HDC hdc) {
  DrawImageSpec(hdc, foregroundImage);
}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hdc) {
  const CUIRect b = ToPixels(borderSize);
  // All four widths are converted to pixels first; nothing is drawn when every side is zero or no
  // colour is set.
  if (b.left <= 0 && b.top <= 0 && b.right <= 0 && b.bottom <= 0) {
    return;
  }
  if (borderColor == 0 && focusBorderColor == 0) {
    return;
  }
  const DWORD color = AdjustedColor(IsFocused() && focusBorderColor != 0 ? focusBorderColor : borderColor);
  if (borderRound.cx > 0 || borderRound.cy > 0) {
    // A rounded border takes its width from the left side only.
    CRenderer::DrawRoundRect(hdc, itemRect, b.left, ToPixels(borderRound.cx), ToPixels(borderRound.cy), color,
                             borderStyle);
    return;
  }
  if (b.top == b.left && b.right == b.left && b.bottom == b.left) {
    CRenderer::DrawRect(hdc, itemRect, b.left, color, borderStyle);
    return;
  }
  const CUIRect& r = itemRect;
  // Each side is a line whose pen is centred on x or y, so the offset keeps the stroke inside
  // itemRect: with right 100 and width 3, x is 100 - 1 - 1 = 98, covering 97 to 99.
  if (b.left > 0) {
    const LONG x = r.left + b.left / 2;
    CRenderer::DrawLine(hdc, RECT{x, r.top, x, r.bottom}, b.left, color, borderStyle);
  }
  if (b.top > 0) {
    const LONG y = r.top + b.top / 2;
    // Top and bottom lines run only between the left and right borders, so the corners are not
    // drawn twice.
    CRenderer::DrawLine(hdc, RECT{r.left + b.left, y, r.right - b.right, y}, b.top, color, borderStyle);
  }
  if (b.right > 0) {
    const LONG x = r.right - b.right / 2 - (b.right % 2);
    CRenderer::DrawLine(hdc, RECT{x, r.top, x, r.bottom}, b.right, color, borderStyle);
  }
  if (b.bottom > 0) {
    const LONG y = r.bottom - b.bottom / 2 - (b.bottom % 2);
    CRenderer::DrawLine(hdc, RECT{r.left + b.left, y, r.right - b.right, y}, b.bottom, color, borderStyle);
  }
}

}  // namespace SkinUI
