#pragma once

// SkinUI base (ui/base): the readers of attribute values, for every layer.

#include <windows.h>

#include "ui/base/UIGeometry.h"

namespace SkinUI {

// How layout attribute values are read, one reader per form; malformed text reads as far as it
// is well-formed, and nothing fails. Control attributes, the Window element, the builder's
// resource elements and image attribute texts all read through these.

// Only the exact lower-case "true" is true (control attributes, image attribute texts).
bool IsTrue(const wchar_t* value);
// "true" in any letter case (the Window element, resource elements, "autocalwidth").
bool IsTrueNoCase(const wchar_t* value);

// Optional blanks and sign, then decimal digits (wcstol); no number gives 0.
int ParseDecimal(const wchar_t* value);
// Decimal digits at the very start only (no blanks, no sign); no digit gives 0.
unsigned int ParseLeadingDigits(const wchar_t* value);

// A decimal real number as the C library reads it (wcstod: leading blanks, a sign, an exponent);
// no number gives 0. A value that no float holds (beyond its range, an infinity, not a number)
// reads as not a number, which every setter of a real-valued attribute refuses.
float ParseFloat(const wchar_t* value);

// One optional leading "#", then hexadecimal digits with an optional "0x"; anything else ends
// the number (no sign, no blanks), so a value that does not start with a digit is 0, no colour.
DWORD ParseColor(const wchar_t* value);
// One optional leading "#", then an unsigned hexadecimal number as the C library reads it
// (wcstoul: leading blanks, a sign and "0x" accepted; too large a value gives FFFFFFFF). The
// Window element's colours, image masks and colour images.
DWORD ParseHexColor(const wchar_t* value);

// Lists of decimals with one separator character after each number (ParseNumberList).
inline CUIRect ParseRect(const wchar_t* value) {
  return CUIRect(value);
}
inline CUISize ParseSize(const wchar_t* value) {
  return CUISize(value);
}

}  // namespace SkinUI
