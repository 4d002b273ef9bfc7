#pragma once

#include <windows.h>

namespace SkinUI {

// How the controls read the values of their layout attributes; malformed text reads as far as
// it is well-formed.

// Only the exact lower-case "true" is true.
bool IsTrue(const wchar_t* value);

int ParseDecimal(const wchar_t* value);

// One optional leading "#", then hexadecimal digits with an optional "0x"; anything else ends
// the number (no sign, no blanks), so a value that does not start with a digit is 0, no colour.
DWORD ParseColor(const wchar_t* value);

}  // namespace SkinUI
