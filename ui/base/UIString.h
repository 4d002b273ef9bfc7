#pragma once

#include <windows.h>

namespace SkinUI {

// UTF-16 string with an inline buffer: texts of up to 62 characters need no heap block.
// The string owns its heap block; copies never share storage.
class CUIString {
public:
  static constexpr int kInlineSize = 64;
  // Longest text kept in the inline buffer; longer ones live in a heap block of exactly
  // length + 1 characters.
  static constexpr int kMaxInlineLength = 62;

  CUIString();
  explicit CUIString(wchar_t ch);
  CUIString(const wchar_t* text, int length = -1);
  CUIString(const CUIString& other);
  ~CUIString();

  int GetLength() const;
  bool IsEmpty() const { return m_data[0] == L'\0'; }
  wchar_t GetAt(int index) const { return m_data[index]; }
  wchar_t operator[](int index) const { return m_data[index]; }
  void SetAt(int index, wchar_t ch) { m_data[index] = ch; }
  const wchar_t* GetData() const { return m_data; }
  operator const wchar_t*() const { return m_data; }
  // True while the text lives in a heap block (the inline buffer is not in use).
  bool IsOnHeap() const { return m_data != m_inline; }

  void Empty();
  // Stores the first `length` characters of text (all of it when negative). Returns the
  // stored length, or -1 when a heap block could not be had (the old text is kept then).
  int Assign(const wchar_t* text, int length = -1);
  // Returns false when a heap block could not be had (the old text is kept then).
  bool Append(const wchar_t* text);

  CUIString& operator=(const CUIString& other);
  CUIString& operator=(const wchar_t* text);
  CUIString& operator=(wchar_t ch);
  CUIString& operator+=(const CUIString& other);
  CUIString& operator+=(const wchar_t* text);
  CUIString& operator+=(wchar_t ch);
  CUIString operator+(const CUIString& other) const;
  CUIString operator+(const wchar_t* text) const;

  bool operator==(const wchar_t* text) const { return Compare(text) == 0; }
  bool operator!=(const wchar_t* text) const { return Compare(text) != 0; }
  int Compare(const wchar_t* text) const;
  int CompareNoCase(const wchar_t* text) const;

  void MakeUpper();
  void MakeLower();

  CUIString Left(int count) const;
  CUIString Mid(int start, int count = -1) const;
  CUIString Right(int count) const;

  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* text, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int Replace(const wchar_t* from, const wchar_t* to);

  // wvsprintfW syntax; the result keeps at most 63 characters. Returns wvsprintfW's count.
  int Format(const wchar_t* format, ...);

private:
  bool StoreAt(const wchar_t* text, int length);
  void UseInline();

  wchar_t* m_data;
  wchar_t m_inline[kInlineSize];
};

}  // namespace SkinUI
