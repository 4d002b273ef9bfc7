#pragma once

#include <windows.h>

#include <stddef.h>

#include "ui/base/UIString.h"

namespace SkinUI {

// The geometry types derive from the Windows records without adding fields, so a CUIRect is
// a RECT (and so on) wherever the Windows API expects one.

class CUIRect : public RECT {
public:
  CUIRect();
  CUIRect(const RECT& rc);
  CUIRect(LONG l, LONG t, LONG r, LONG b);
  // Decimal numbers "left,top,right,bottom"; missing numbers read as 0.
  explicit CUIRect(const wchar_t* text);

  CUIString ToString() const;
  int GetWidth() const { return right - left; }
  int GetHeight() const { return bottom - top; }
  void Empty();
  bool IsNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  void Join(const RECT& rc);
  void ResetOffset();
  void Normalize();
  void Offset(int dx, int dy);
  void Inflate(int dx, int dy);
  void Deflate(int dx, int dy);
  void Union(const RECT& rc);
};

class CUISize : public SIZE {
public:
  CUISize();
  CUISize(const SIZE& size);
  CUISize(const RECT& rc);
  CUISize(LONG cx, LONG cy);
  // Decimal numbers "cx,cy"; missing numbers read as 0.
  explicit CUISize(const wchar_t* text);

  CUIString ToString() const;
};

class CUIPoint : public POINT {
public:
  CUIPoint();
  CUIPoint(const POINT& pt);
  CUIPoint(LONG x, LONG y);
  // Packed client coordinates of a mouse message (signed low and high words).
  explicit CUIPoint(LPARAM lParam);
  // Decimal numbers "x,y"; missing numbers read as 0.
  explicit CUIPoint(const wchar_t* text);

  CUIString ToString() const;
};

static_assert(sizeof(CUIRect) == sizeof(RECT) && sizeof(LONG) == 4, "CUIRect must keep the RECT layout");
static_assert(offsetof(CUIRect, left) == 0 && offsetof(CUIRect, top) == 4 &&
                  offsetof(CUIRect, right) == 8 && offsetof(CUIRect, bottom) == 12,
              "CUIRect must keep the RECT layout");
static_assert(sizeof(CUISize) == sizeof(SIZE) && offsetof(CUISize, cx) == 0 && offsetof(CUISize, cy) == 4,
              "CUISize must keep the SIZE layout");
static_assert(sizeof(CUIPoint) == sizeof(POINT) && offsetof(CUIPoint, x) == 0 && offsetof(CUIPoint, y) == 4,
              "CUIPoint must keep the POINT layout");

// Reads up to `count` decimal numbers, each followed by one separator character, into
// `values`; numbers missing at the end of the text become 0. Reading never passes the end.
void ParseNumberList(const wchar_t* text, LONG* values, int count);

// Display scale. Layouts and the framework's interface speak logical units of 96 DPI; a window
// of another DPI draws, hit-tests and sizes itself in pixels of its own. Rounded half away from
// zero, edge by edge, so that neighbouring rectangles stay neighbours.
const UINT kLogicalDpi = 96;
int ScaleToDpi(int value, UINT dpi);
RECT ScaleToDpi(const RECT& rect, UINT dpi);
SIZE ScaleToDpi(const SIZE& size, UINT dpi);
// Pixels back to logical units.
int ScaleFromDpi(int value, UINT dpi);
RECT ScaleFromDpi(const RECT& rect, UINT dpi);

}  // namespace SkinUI
