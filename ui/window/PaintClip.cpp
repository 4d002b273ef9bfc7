/*
 * A clip guard: a ClipTo call saves the device context's current clip box as the outer region. It
 * selects the box's intersection with the given rectangle (and, in the rounded form, with the
 * rounded item rectangle) as the inner region. SelectOuterClip and SelectInnerClip switch between
 * them while the guard lives; the destructor selects the outer region again and deletes both.
 */
#include "ui/window/PaintClip.h"

namespace SkinUI {

PaintClip::PaintClip() : hdc(nullptr), innerRegion(nullptr), outerRegion(nullptr) {}

PaintClip::~PaintClip() {
  if (hdc != nullptr) {
    SelectClipRgn(hdc, outerRegion);
  }
  if (innerRegion != nullptr) {
    DeleteObject(innerRegion);
  }
  if (outerRegion != nullptr) {
    DeleteObject(outerRegion);
  }
}

void PaintClip::ClipToRect(HDC hdc, const RECT& rect, PaintClip& clip) {
  RECT box = {0, 0, 0, 0};
  GetClipBox(hdc, &box);
  clip.outerRegion = CreateRectRgnIndirect(&box);
  clip.innerRegion = CreateRectRgnIndirect(&rect);
  // The AND with the old box keeps the clip from growing: a rect {0,0,100,100} under a clip box
  // {50,50,200,200} clips to {50,50,100,100}.
  CombineRgn(clip.innerRegion, clip.innerRegion, clip.outerRegion, RGN_AND);
  SelectClipRgn(hdc, clip.innerRegion);
  clip.hdc = hdc;
  clip.rect = rect;
}

void PaintClip::ClipToRoundRect(HDC hdc, const RECT& paintRect, const RECT& itemRect, int width, int height,
                                PaintClip& clip) {
  RECT box = {0, 0, 0, 0};
  GetClipBox(hdc, &box);
  clip.outerRegion = CreateRectRgnIndirect(&box);
  clip.innerRegion = CreateRectRgnIndirect(&paintRect);
  // CreateRoundRectRgn leaves out the right and bottom edges, hence the + 1.
  HRGN round = CreateRoundRectRgn(itemRect.left, itemRect.top, itemRect.right + 1, itemRect.bottom + 1, width, height);
  CombineRgn(clip.innerRegion, clip.innerRegion, round, RGN_AND);
  CombineRgn(clip.innerRegion, clip.innerRegion, clip.outerRegion, RGN_AND);
  SelectClipRgn(hdc, clip.innerRegion);
  // SelectClipRgn selects a copy, so the temporary rounded region can be deleted at once.
  DeleteObject(round);
  clip.hdc = hdc;
  clip.rect = paintRect;
}

void PaintClip::SelectOuterClip(HDC hdc, PaintClip& clip) {
  SelectClipRgn(hdc, clip.outerRegion);
}

void PaintClip::SelectInnerClip(HDC hdc, PaintClip& clip) {
  SelectClipRgn(hdc, clip.innerRegion);
}

}  // namespace SkinUI
