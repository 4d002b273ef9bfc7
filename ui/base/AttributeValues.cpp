/*
 * Turns attribute text into booleans, integers, floats and colours; each reader stops at the first
 * character it cannot use and returns what it has read so far.
 */
#include "ui/base/AttributeValues.h"

#include <float.h>
#include <stdlib.h>
#include <wchar.h>

#include <limits>

namespace SkinUI {

bool IsTrue(const wchar_t* value) {
  return wcscmp(value, L"true") == 0;
}

bool IsTrueNoCase(const wchar_t* value) {
  return _wcsicmp(value, L"true") == 0;
}

int ParseDecimal(const wchar_t* value) {
  return static_cast<int>(wcstol(value, nullptr, 10));
}

unsigned int ParseLeadingDigits(const wchar_t* value) {
  unsigned int number = 0;
  for (const wchar_t* p = value; *p >= L'0' && *p <= L'9'; ++p) {
    number = number * 10 + static_cast<unsigned int>(*p - L'0');
  }
  return number;
}

float ParseFloat(const wchar_t* value) {
  const double number = wcstod(value, nullptr);
  // Written as a negated range test so that NaN also falls through, since every comparison with
  // NaN is false; for example, 1e39 is above FLT_MAX and also reads as NaN.
  if (!(number >= -FLT_MAX && number <= FLT_MAX)) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(number);
}

DWORD ParseColor(const wchar_t* p) {
  if (*p == L'#') {
    ++p;
  }
  if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && iswxdigit(p[2])) {
    p += 2;
  }
  DWORD value = 0;
  for (; iswxdigit(*p); ++p) {
    const wchar_t c = *p;
    // OR-ing 0x20 turns A–F into a–f, so 'B' becomes 'b' and gives 11.
    const DWORD digit = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
    value = (value << 4) | digit;
  }
  return value;
}

DWORD ParseHexColor(const wchar_t* value) {
  if (*value == L'#') {
    ++value;
  }
  return static_cast<DWORD>(wcstoul(value, nullptr, 16));
}

}  // namespace SkinUI
