/*
 * Implements the geometry records over their Windows counterparts. Constructors fill the fields
 * from Windows records, separate numbers or comma-separated text, and ToString writes the same
 * text back. The rectangle edits go through the Windows rectangle functions where one exists. Text
 * parsing shares ParseNumberList, and the DPI helpers convert logical 96-DPI units to a window's
 * pixels and back with MulDiv.
 */
#include "ui/base/UIGeometry.h"

#include <wchar.h>
#include <windowsx.h>

namespace SkinUI {

namespace {

// Two numbers of a list, as ParseNumberList reads them.
void ParsePair(const wchar_t* text, LONG& first, LONG& second) {
  LONG v[2];
  ParseNumberList(text, v, 2);
  first = v[0];
  second = v[1];
}

}  // namespace

void ParseNumberList(const wchar_t* text, LONG* values, int count) {
  for (int i = 0; i < count; ++i) {
    values[i] = 0;
  }
  if (text == nullptr) {
    return;
  }
  const wchar_t* p = text;
  // Example "1,,3" with count 3: wcstol reads 1 and stops at the first comma, which is skipped. At
  // the second comma it reads nothing and leaves 0, that comma is skipped too, then 3 is read,
  // giving 1, 0, 3.
  for (int i = 0; i < count && *p != L'\0'; ++i) {
    wchar_t* end = nullptr;
    values[i] = wcstol(p, &end, 10);
    p = end;
    if (*p != L'\0') {
      ++p;  // the separator, whatever it is
    }
  }
}

CUIRect::CUIRect() {
  left = top = right = bottom = 0;
}

CUIRect::CUIRect(const RECT& rc) {
  left = rc.left;
  top = rc.top;
  right = rc.right;
  bottom = rc.bottom;
}

CUIRect::CUIRect(LONG l, LONG t, LONG r, LONG b) {
  left = l;
  top = t;
  right = r;
  bottom = b;
}

CUIRect::CUIRect(const wchar_t* text) {
  LONG v[4];
  ParseNumberList(text, v, 4);
  left = v[0];
  top = v[1];
  right = v[2];
  bottom = v[3];
}

CUIString CUIRect::ToString() const {
  CUIString s;
  s.Format(L"%ld,%ld,%ld,%ld", left, top, right, bottom);
  return s;
}

void CUIRect::Empty() {
  left = top = right = bottom = 0;
}

// Takes rc's edges even when rc is empty: joining {0,0,0,0} into {5,5,10,10} gives {0,0,10,10}.
void CUIRect::Join(const RECT& rc) {
  if (rc.left < left) left = rc.left;
  if (rc.top < top) top = rc.top;
  if (rc.right > right) right = rc.right;
  if (rc.bottom > bottom) bottom = rc.bottom;
}

// Example {10,20,30,50} becomes {0,0,20,30}: the size is kept and the top-left corner moves to the
// origin.
void CUIRect::ResetOffset() {
  ::OffsetRect(this, -left, -top);
}

void CUIRect::Normalize() {
  if (left > right) {
    const LONG t = left;
    left = right;
    right = t;
  }
  if (top > bottom) {
    const LONG t = top;
    top = bottom;
    bottom = t;
  }
}

void CUIRect::Offset(int dx, int dy) {
  ::OffsetRect(this, dx, dy);
}

void CUIRect::Inflate(int dx, int dy) {
  ::InflateRect(this, dx, dy);
}

void CUIRect::Deflate(int dx, int dy) {
  ::InflateRect(this, -dx, -dy);
}

void CUIRect::Union(const RECT& rc) {
  // A copy, so that UnionRect reads a source record apart from the one it writes.
  const RECT self = *this;
  ::UnionRect(this, &self, &rc);
}

CUISize::CUISize() {
  cx = cy = 0;
}

CUISize::CUISize(const SIZE& size) {
  cx = size.cx;
  cy = size.cy;
}

CUISize::CUISize(const RECT& rc) {
  cx = rc.right - rc.left;
  cy = rc.bottom - rc.top;
}

CUISize::CUISize(LONG width, LONG height) {
  cx = width;
  cy = height;
}

CUISize::CUISize(const wchar_t* text) {
  ParsePair(text, cx, cy);
}

CUIString CUISize::ToString() const {
  CUIString s;
  s.Format(L"%ld,%ld", cx, cy);
  return s;
}

CUIPoint::CUIPoint() {
  x = y = 0;
}

CUIPoint::CUIPoint(const POINT& pt) {
  x = pt.x;
  y = pt.y;
}

CUIPoint::CUIPoint(LONG px, LONG py) {
  x = px;
  y = py;
}

CUIPoint::CUIPoint(LPARAM lParam) {
  // GET_X_LPARAM and GET_Y_LPARAM sign-extend the words, so points left of or above the client
  // area come out negative.
  x = GET_X_LPARAM(lParam);
  y = GET_Y_LPARAM(lParam);
}

CUIPoint::CUIPoint(const wchar_t* text) {
  ParsePair(text, x, y);
}

CUIString CUIPoint::ToString() const {
  CUIString s;
  s.Format(L"%ld,%ld", x, y);
  return s;
}

// ---- Display scale ----

int ScaleToDpi(int value, UINT dpi) {
  // A DPI of 0 is treated as logical. Example: 10 at 144 DPI gives MulDiv(10, 144, 96) = 15, and 5
  // at 120 DPI gives 6.25, rounded to 6.
  if (dpi == kLogicalDpi || dpi == 0) {
    return value;
  }
  return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kLogicalDpi));
}

RECT ScaleToDpi(const RECT& rect, UINT dpi) {
  return RECT{ScaleToDpi(rect.left, dpi), ScaleToDpi(rect.top, dpi), ScaleToDpi(rect.right, dpi),
              ScaleToDpi(rect.bottom, dpi)};
}

SIZE ScaleToDpi(const SIZE& size, UINT dpi) {
  return SIZE{ScaleToDpi(size.cx, dpi), ScaleToDpi(size.cy, dpi)};
}

int ScaleFromDpi(int value, UINT dpi) {
  if (dpi == kLogicalDpi || dpi == 0) {
    return value;
  }
  // Example: 15 pixels at 144 DPI give MulDiv(15, 96, 144) = 10 logical units.
  return MulDiv(value, static_cast<int>(kLogicalDpi), static_cast<int>(dpi));
}

RECT ScaleFromDpi(const RECT& rect, UINT dpi) {
  return RECT{ScaleFromDpi(rect.left, dpi), ScaleFromDpi(rect.top, dpi), ScaleFromDpi(rect.right, dpi),
              ScaleFromDpi(rect.bottom, dpi)};
}

}  // namespace SkinUI
