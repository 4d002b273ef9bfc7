#pragma once

// Control contract (ui/window): the clip guard the control base and the containers paint under.

#include <windows.h>

#include "ui/base/UIGeometry.h"

namespace SkinUI {

// Narrows the clip region of a device context for the lifetime of the guard and restores the
// clip box that was in force before. The guard owns both regions it creates.
class PaintClip {
public:
  PaintClip();
  PaintClip(const PaintClip&) = delete;
  PaintClip& operator=(const PaintClip&) = delete;
  ~PaintClip();

  static void ClipToRect(HDC hdc, const RECT& rect, PaintClip& clip);
  // Also cuts the corners of itemRect with an ellipse of the given width and height.
  static void ClipToRoundRect(HDC hdc, const RECT& paintRect, const RECT& itemRect, int width, int height,
                              PaintClip& clip);
  static void SelectOuterClip(HDC hdc, PaintClip& clip);
  static void SelectInnerClip(HDC hdc, PaintClip& clip);

private:
  CUIRect rect;
  HDC hdc;
  HRGN innerRegion;
  HRGN outerRegion;
};

}  // namespace SkinUI
