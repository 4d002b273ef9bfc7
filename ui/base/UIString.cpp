/*
 * Implements CUIString's storage and text operations. The text lives in m_inline until it outgrows
 * kMaxInlineLength, and then in a malloc'd block that m_data points at. IsOnHeap tells the two
 * apart, and UseInline returns to the inline buffer. Assign (through StoreAt) and Append do the
 * writing, and both first copy a source that points into the string itself. The operators, Replace
 * and Format are built on these two.
 */
#include "ui/base/UIString.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace SkinUI {

namespace {

wchar_t FoldAscii(wchar_t ch) {
  return (ch >= L'A' && ch <= L'Z') ? static_cast<wchar_t>(ch + (L'a' - L'A')) : ch;
}

// Used in place of a null text in Assign and the comparisons.
const wchar_t kEmptyText[] = L"";

}  // namespace

// Every constructor points m_data at the inline buffer before any text is stored, so StoreAt and
// UseInline start from a valid state.
CUIString::CUIString() : m_data(m_inline) {
  m_inline[0] = L'\0';
}

CUIString::CUIString(wchar_t ch) : m_data(m_inline) {
  m_inline[0] = ch;
  m_inline[1] = L'\0';
}

CUIString::CUIString(const wchar_t* text, int length) : m_data(m_inline) {
  m_inline[0] = L'\0';
  Assign(text, length);
}

CUIString::CUIString(const CUIString& other) : m_data(m_inline) {
  m_inline[0] = L'\0';
  Assign(other.m_data);
}

CUIString::~CUIString() {
  if (IsOnHeap()) {
    free(m_data);
  }
}

int CUIString::GetLength() const {
  return static_cast<int>(wcslen(m_data));
}

void CUIString::UseInline() {
  if (IsOnHeap()) {
    free(m_data);
    m_data = m_inline;
  }
}

void CUIString::Empty() {
  UseInline();
  m_inline[0] = L'\0';
}

int CUIString::Assign(const wchar_t* text, int length) {
  if (text == nullptr) {
    text = kEmptyText;
  }
  if (length < 0) {
    length = static_cast<int>(wcslen(text));
  }
  // A source inside our own buffer would be freed or overwritten while it is copied.
  if (text >= m_data && text <= m_data + GetLength()) {
    CUIString copy;
    if (copy.Assign(text, length) < 0) {
      return -1;
    }
    return StoreAt(copy.m_data, length) ? length : -1;
  }
  return StoreAt(text, length) ? length : -1;
}

bool CUIString::StoreAt(const wchar_t* text, int length) {
  if (length > kMaxInlineLength) {
    // A heap block is reused when the current heap text is at least as long. Example: a
    // 100-character heap text assigned 70 characters keeps its block, while 40 characters go back
    // inline and the block is freed.
    if (!IsOnHeap() || GetLength() < length) {
      const size_t bytes = (static_cast<size_t>(length) + 1) * sizeof(wchar_t);
      void* block = IsOnHeap() ? realloc(m_data, bytes) : malloc(bytes);
      if (block == nullptr) {
        return false;
      }
      m_data = static_cast<wchar_t*>(block);
    }
  } else {
    UseInline();
  }
  // Copy up to the source's terminator, then pad with zeros to `length`.
  int i = 0;
  for (; i < length && text[i] != L'\0'; ++i) {
    m_data[i] = text[i];
  }
  // Example Assign(L"ab", 5): "ab" is copied and indices 2 to 5 are zeroed, so Assign returns 5
  // while GetLength then gives 2.
  for (; i <= length; ++i) {
    m_data[i] = L'\0';
  }
  return true;
}

bool CUIString::Append(const wchar_t* text) {
  if (text == nullptr) {
    return true;
  }
  const int length = GetLength();
  if (text >= m_data && text <= m_data + length) {
    CUIString copy;
    return copy.Assign(text) >= 0 && Append(copy.m_data);
  }
  const int added = static_cast<int>(wcslen(text));
  const int total = length + added;
  if (total > kMaxInlineLength) {
    const size_t bytes = (static_cast<size_t>(total) + 1) * sizeof(wchar_t);
    wchar_t* block;
    if (IsOnHeap()) {
      block = static_cast<wchar_t*>(realloc(m_data, bytes));
    } else {
      block = static_cast<wchar_t*>(malloc(bytes));
      if (block != nullptr) {
        // Moving out of the inline buffer copies the existing characters first, since only realloc
        // keeps them on its own.
        memcpy(block, m_inline, length * sizeof(wchar_t));
      }
    }
    if (block == nullptr) {
      return false;
    }
    m_data = block;
  } else if (IsOnHeap()) {
    memcpy(m_inline, m_data, length * sizeof(wchar_t));
    free(m_data);
    m_data = m_inline;
  }
  memcpy(m_data + length, text, added * sizeof(wchar_t));
  m_data[total] = L'\0';
  return true;
}

CUIString& CUIString::operator=(const CUIString& other) {
  if (this != &other) {
    Assign(other.m_data);
  }
  return *this;
}

CUIString& CUIString::operator=(const wchar_t* text) {
  Assign(text);
  return *this;
}

CUIString& CUIString::operator=(wchar_t ch) {
  const wchar_t text[2] = {ch, L'\0'};
  Assign(text, 1);
  return *this;
}

CUIString& CUIString::operator+=(const CUIString& other) {
  Append(other.m_data);
  return *this;
}

CUIString& CUIString::operator+=(const wchar_t* text) {
  Append(text);
  return *this;
}

CUIString& CUIString::operator+=(wchar_t ch) {
  const wchar_t text[2] = {ch, L'\0'};
  Append(text);
  return *this;
}

CUIString CUIString::operator+(const CUIString& other) const {
  CUIString result(*this);
  result.Append(other.m_data);
  return result;
}

CUIString CUIString::operator+(const wchar_t* text) const {
  CUIString result(*this);
  result.Append(text);
  return result;
}

int CUIString::Compare(const wchar_t* text) const {
  if (text == nullptr) {
    text = kEmptyText;
  }
  const wchar_t* p = m_data;
  // Compares UTF-16 code units, and the result is the difference of the first unequal units. For
  // example, "abc" against "abd" gives 'c' - 'd' = -1, and a prefix compares below the longer
  // text.
  while (*p != L'\0' && *p == *text) {
    ++p;
    ++text;
  }
  return static_cast<int>(*p) - static_cast<int>(*text);
}

int CUIString::CompareNoCase(const wchar_t* text) const {
  if (text == nullptr) {
    text = kEmptyText;
  }
  const wchar_t* p = m_data;
  // Only A to Z are folded, so other letters still compare with case.
  while (*p != L'\0' && FoldAscii(*p) == FoldAscii(*text)) {
    ++p;
    ++text;
  }
  return static_cast<int>(FoldAscii(*p)) - static_cast<int>(FoldAscii(*text));
}

void CUIString::MakeUpper() {
  for (wchar_t* p = m_data; *p != L'\0'; ++p) {
    if (*p >= L'a' && *p <= L'z') {
      *p = static_cast<wchar_t>(*p - (L'a' - L'A'));
    }
  }
}

void CUIString::MakeLower() {
  for (wchar_t* p = m_data; *p != L'\0'; ++p) {
    *p = FoldAscii(*p);
  }
}

CUIString CUIString::Left(int count) const {
  const int length = GetLength();
  if (count < 0) {
    count = 0;
  }
  if (count > length) {
    count = length;
  }
  return CUIString(m_data, count);
}

CUIString CUIString::Mid(int start, int count) const {
  const int length = GetLength();
  // start may equal the length, which gives an empty string. Example: "hello".Mid(3, 10) clamps
  // count to 2 and gives "lo".
  if (start < 0 || start > length) {
    return CUIString();
  }
  if (count < 0) {
    count = length - start;
  }
  if (start + count > length) {
    count = length - start;
  }
  if (count <= 0) {
    return CUIString();
  }
  return CUIString(m_data + start, count);
}

CUIString CUIString::Right(int count) const {
  const int length = GetLength();
  if (count > length) {
    count = length;
  }
  if (count < 0) {
    count = 0;
  }
  return CUIString(m_data + length - count, count);
}

int CUIString::Find(wchar_t ch, int start) const {
  // Start 0 is accepted even on an empty string; any other start must fall inside the text.
  if (start != 0 && (start < 0 || start >= GetLength())) {
    return -1;
  }
  const wchar_t* hit = wcschr(m_data + start, ch);
  return hit == nullptr ? -1 : static_cast<int>(hit - m_data);
}

int CUIString::Find(const wchar_t* text, int start) const {
  // Here start may equal the length, so an empty search text is found at any valid start,
  // including the end.
  if (text == nullptr || (start != 0 && (start < 0 || start > GetLength()))) {
    return -1;
  }
  // Own search: runtimes differ on an empty search text at the end of the text.
  for (const wchar_t* p = m_data + start;; ++p) {
    int i = 0;
    while (text[i] != L'\0' && p[i] == text[i]) {
      ++i;
    }
    if (text[i] == L'\0') {
      return static_cast<int>(p - m_data);
    }
    if (*p == L'\0') {
      return -1;
    }
  }
}

int CUIString::ReverseFind(wchar_t ch) const {
  const wchar_t* hit = wcsrchr(m_data, ch);
  return hit == nullptr ? -1 : static_cast<int>(hit - m_data);
}

int CUIString::Replace(const wchar_t* from, const wchar_t* to) {
  // An empty search text would match forever.
  if (from == nullptr || *from == L'\0') {
    return 0;
  }
  // Own copies: either text may point into this string, which changes below.
  const CUIString search(from);
  const CUIString replacement(to);
  const int searchLength = search.GetLength();
  const int replacementLength = replacement.GetLength();
  int count = 0;
  int pos = Find(search, 0);
  while (pos >= 0) {
    *this = Left(pos) + replacement + Mid(pos + searchLength);
    ++count;
    // Searching resumes after the inserted replacement, so it is never matched again: replacing
    // "a" by "aa" in "a" gives "aa" and a count of 1.
    pos = Find(search, pos + replacementLength);
  }
  return count;
}

int CUIString::Format(const wchar_t* format, ...) {
  // wvsprintfW writes at most 1024 characters and the terminator.
  wchar_t buffer[1025] = {};
  va_list args;
  va_start(args, format);
  const int result = wvsprintfW(buffer, format, args);
  va_end(args);
  buffer[1024] = L'\0';
  int length = static_cast<int>(wcslen(buffer));
  // Whatever wvsprintfW produced, only the first 63 characters are stored, so the returned count
  // can exceed GetLength().
  if (length > kInlineSize - 1) {
    length = kInlineSize - 1;
  }
  Assign(buffer, length);
  return result;
}

}  // namespace SkinUI
