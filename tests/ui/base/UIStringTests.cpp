/*
 * Tests CUIString, a wide string that keeps up to 62 characters inline and puts longer text in a
 * heap block. New heap blocks are sized for the length plus the terminator. HeapChars reads that
 * block's size with _msize, so the tests can check allocation. The tests also cover sources inside
 * the string itself, null taken as empty, clamped substring bounds, searching, ordinal comparison
 * with ASCII-only case folding, and Format's 63-character cap.
 */
#include "ui/base/UIString.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>

using SkinUI::CUIString;

namespace {

std::wstring Repeat(wchar_t ch, int n) {
  return std::wstring(static_cast<size_t>(n), ch);
}

// Characters the heap block has room for, terminator included.
size_t HeapChars(const CUIString& s) {
  return _msize(const_cast<wchar_t*>(s.GetData())) / sizeof(wchar_t);
}

}  // namespace

TEST(UIString, InlineUpTo62CharactersHeapBlockOfExactSizeFrom63) {
  CUIString s;
  EXPECT_FALSE(s.IsOnHeap());
  EXPECT_TRUE(s.IsEmpty());

  EXPECT_EQ(62, s.Assign(Repeat(L'a', 62).c_str()));
  EXPECT_FALSE(s.IsOnHeap());
  EXPECT_EQ(62, s.GetLength());

  EXPECT_EQ(63, s.Assign(Repeat(L'b', 63).c_str()));
  ASSERT_TRUE(s.IsOnHeap());
  // 63 characters plus the terminator give a 64-character block.
  EXPECT_EQ(64u, HeapChars(s));
  EXPECT_EQ(Repeat(L'b', 63), s.GetData());

  s = L"0123456789";
  EXPECT_FALSE(s.IsOnHeap());
  EXPECT_EQ(std::wstring(L"0123456789"), s.GetData());
}

TEST(UIString, LongAssignKeepsABlockThatIsLargeEnoughAndGrowsOneThatIsNot) {
  CUIString s(Repeat(L'x', 100).c_str());
  ASSERT_TRUE(s.IsOnHeap());
  const wchar_t* block = s.GetData();
  s.Assign(Repeat(L'y', 70).c_str());
  // 70 characters fit the existing 101-character block, so both the block and its size are kept.
  EXPECT_EQ(block, s.GetData());
  EXPECT_EQ(101u, HeapChars(s));
  EXPECT_EQ(Repeat(L'y', 70), s.GetData());

  s.Assign(Repeat(L'z', 90).c_str());  // current text (70) is shorter: reallocated to 91
  EXPECT_EQ(91u, HeapChars(s));
  EXPECT_EQ(Repeat(L'z', 90), s.GetData());
}

TEST(UIString, AssignPadsAShortSourceAndTreatsNullAsEmpty) {
  CUIString s;
  // The length argument wins over the source: the block is sized for 70 characters plus the
  // terminator, 70 is returned, and the text stays "abc".
  EXPECT_EQ(70, s.Assign(L"abc", 70));
  EXPECT_TRUE(s.IsOnHeap());
  EXPECT_EQ(71u, HeapChars(s));
  EXPECT_EQ(3, s.GetLength());
  EXPECT_EQ(std::wstring(L"abc"), s.GetData());

  // A length shorter than the source copies only that many characters.
  EXPECT_EQ(2, s.Assign(L"abcdef", 2));
  EXPECT_EQ(std::wstring(L"ab"), s.GetData());

  EXPECT_EQ(0, s.Assign(nullptr));
  EXPECT_TRUE(s.IsEmpty());
  s = L"x";
  s = static_cast<const wchar_t*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(UIString, AppendCrossesTheBoundaryAndEveryHeapAppendIsExact) {
  CUIString s(Repeat(L'a', 60).c_str());
  s += L"xyz";
  ASSERT_TRUE(s.IsOnHeap());
  // 60 inline characters plus 3 make 63, which moves the text to a 64-character block.
  EXPECT_EQ(64u, HeapChars(s));
  EXPECT_EQ(Repeat(L'a', 60) + L"xyz", s.GetData());

  s += L'!';
  // Each later append reallocates to the exact new size: 64 characters need 65, then 66 need 67.
  EXPECT_EQ(65u, HeapChars(s));
  s += CUIString(L"12");
  EXPECT_EQ(67u, HeapChars(s));
  EXPECT_EQ(Repeat(L'a', 60) + L"xyz!12", s.GetData());

  s.Append(nullptr);
  // Appending null changes nothing, and the length stays 66.
  EXPECT_EQ(66, s.GetLength());

  CUIString small(L"ab");
  small += L"cd";
  EXPECT_FALSE(small.IsOnHeap());
  EXPECT_EQ(std::wstring(L"abcd"), small.GetData());
}

TEST(UIString, SourcesInsideTheStringItselfAreCopiedSafely) {
  const std::wstring text = Repeat(L'a', 40) + Repeat(L'b', 60);
  CUIString s(text.c_str());
  s.Assign(s.GetData() + 40);  // heap to inline: the source lives in the freed block
  EXPECT_FALSE(s.IsOnHeap());
  EXPECT_EQ(Repeat(L'b', 60), s.GetData());

  s.Append(s.GetData());  // the block moves while appending
  EXPECT_EQ(Repeat(L'b', 120), s.GetData());

  CUIString r(L"a-b");
  // Replacing "-" with the string's own text "a-b" gives "a" + "a-b" + "b".
  r.Replace(L"-", r.GetData());
  EXPECT_EQ(std::wstring(L"aa-bb"), r.GetData());

  // Self-assignment keeps all 120 characters.
  s = s;
  EXPECT_EQ(120, s.GetLength());
}

TEST(UIString, CopiesNeverShareStorage) {
  CUIString a(Repeat(L'q', 80).c_str());
  CUIString b(a);
  CUIString c;
  c = a;
  // Copy construction and assignment each get their own block, so changing b leaves a unchanged.
  EXPECT_NE(a.GetData(), b.GetData());
  EXPECT_NE(a.GetData(), c.GetData());
  b.SetAt(0, L'Z');
  EXPECT_EQ(L'q', a[0]);
  EXPECT_EQ(L'Z', b.GetAt(0));
}

TEST(UIString, Substrings) {
  const CUIString five(L"abcde");
  const CUIString six(L"abcdef");
  // Left and Right clamp a count above the length to the whole string and a negative count to
  // empty; Mid with no count, too large a count or a negative count returns the rest from the
  // start index.
  struct Case {
    CUIString actual;
    const wchar_t* expected;
  } cases[] = {
      {five.Left(100), L"abcde"}, {five.Left(-1), L""},     {five.Left(2), L"ab"},
      {five.Right(100), L"abcde"}, {five.Right(2), L"de"},  {five.Right(-3), L""},
      {six.Mid(2), L"cdef"},       {six.Mid(2, 10), L"cdef"}, {six.Mid(6), L""},
      {six.Mid(1, 2), L"bc"},      {six.Mid(3, 0), L""},      {six.Mid(0, -5), L"abcdef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.expected), c.actual.GetData());
  }
}

TEST(UIString, FindAndReverseFind) {
  const CUIString s(L"abcab");
  EXPECT_EQ(1, s.Find(L'b'));
  // The second argument is the start index; a start at or past the end, or a negative start, finds
  // nothing.
  EXPECT_EQ(4, s.Find(L'b', 2));
  EXPECT_EQ(-1, s.Find(L'b', 5));
  EXPECT_EQ(-1, s.Find(L'a', -1));
  // An empty pattern matches at the length itself (5) but not beyond it.
  EXPECT_EQ(5, s.Find(L"", 5));
  EXPECT_EQ(-1, s.Find(L"", 6));
  EXPECT_EQ(3, s.Find(L"ab", 1));
  EXPECT_EQ(-1, s.Find(L"abd"));
  // A null pattern gives -1.
  EXPECT_EQ(-1, s.Find(static_cast<const wchar_t*>(nullptr)));
  EXPECT_EQ(4, s.ReverseFind(L'b'));
  EXPECT_EQ(-1, s.ReverseFind(L'z'));
  EXPECT_EQ(-1, CUIString().Find(L'a'));
}

TEST(UIString, ReplaceNeverSearchesInsertedText) {
  struct Case {
    const wchar_t* text;
    const wchar_t* from;
    const wchar_t* to;
    const wchar_t* expected;
    int count;
  } cases[] = {
      {L"a<n>b<n>", L"<n>", L"\r\n", L"a\r\nb\r\n", 2},
      {L"aa", L"a", L"aa", L"aaaa", 2},
      {L"abc", L"x", L"y", L"abc", 0},
      {L"abcabc", L"abc", L"", L"", 2},
      {L"abc", L"", L"y", L"abc", 0},
      {L"abc", L"b", nullptr, L"ac", 1},
  };
  for (const Case& c : cases) {
    CUIString s(c.text);
    // Replace returns the number of replacements and resumes scanning after the inserted text, so
    // "a" to "aa" on "aa" stops at four a's; an empty pattern replaces nothing, and a null
    // replacement deletes the matches.
    EXPECT_EQ(c.count, s.Replace(c.from, c.to)) << c.text;
    EXPECT_EQ(std::wstring(c.expected), s.GetData()) << c.text;
  }
  CUIString longer(Repeat(L'a', 40).c_str());
  // Each of the 40 a's becomes "bc", which doubles the length to 80.
  EXPECT_EQ(40, longer.Replace(L"a", L"bc"));
  EXPECT_EQ(80, longer.GetLength());
}

TEST(UIString, ComparisonsFoldOnlyAsciiLetters) {
  const CUIString s(L"Hello_World");
  EXPECT_TRUE(s == L"Hello_World");
  EXPECT_TRUE(s != L"hello_world");
  EXPECT_EQ(0, s.CompareNoCase(L"hELLO_wORLD"));
  EXPECT_LT(CUIString(L"abc").Compare(L"abd"), 0);
  EXPECT_GT(CUIString(L"abc").Compare(L"ab"), 0);
  EXPECT_GT(CUIString(L"\x00e9").Compare(L"z"), 0);  // ordinal code units
  // Case folding covers only ASCII letters, so these two non-ASCII code units stay different.
  EXPECT_NE(0, CUIString(L"\x00c4").CompareNoCase(L"\x00e4"));
  EXPECT_EQ(0, CUIString().Compare(nullptr));

  CUIString mixed(L"abcXYZ\x00e4\x00c4");
  mixed.MakeUpper();
  // MakeUpper and MakeLower change only ASCII letters and leave the non-ASCII units as they are.
  EXPECT_EQ(std::wstring(L"ABCXYZ\x00e4\x00c4"), mixed.GetData());
  mixed.MakeLower();
  EXPECT_EQ(std::wstring(L"abcxyz\x00e4\x00c4"), mixed.GetData());
}

TEST(UIString, ConstructorsAndConcatenation) {
  EXPECT_EQ(std::wstring(L"x"), CUIString(L'x').GetData());
  EXPECT_EQ(std::wstring(L"abc"), CUIString(L"abcdef", 3).GetData());
  EXPECT_EQ(std::wstring(L""), CUIString(nullptr).GetData());

  const CUIString a(L"ab");
  EXPECT_EQ(std::wstring(L"abcd"), (a + L"cd").GetData());
  EXPECT_EQ(std::wstring(L"abab"), (a + a).GetData());
  EXPECT_EQ(std::wstring(L"ab"), (a + static_cast<const wchar_t*>(nullptr)).GetData());

  CUIString c;
  c = L'z';
  EXPECT_EQ(std::wstring(L"z"), c.GetData());
  c.Empty();
  EXPECT_TRUE(c.IsEmpty());
}

TEST(UIString, FormatUsesWvsprintfAndKeepsAtMost63Characters) {
  CUIString s;
  // The return value is the length of the result: "-12,ab,z" has 8 characters.
  EXPECT_EQ(8, s.Format(L"%d,%s,%c", -12, L"ab", L'z'));
  EXPECT_EQ(std::wstring(L"-12,ab,z"), s.GetData());
  s.Format(L"%ld,%ld", 7L, -8L);
  EXPECT_EQ(std::wstring(L"7,-8"), s.GetData());

  const std::wstring longText = Repeat(L'k', 100);
  // The return value is the full length of 100, but only the first 63 characters are kept.
  EXPECT_EQ(100, s.Format(L"%s", longText.c_str()));
  EXPECT_EQ(longText.substr(0, 63), s.GetData());
}
