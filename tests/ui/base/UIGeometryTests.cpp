/*
 * Tests the geometry wrappers. CUIRect reads up to four signed integers from text separated by
 * characters such as ',', ';', 'x' or a space; missing fields stay zero and extra ones are
 * ignored. Because it is a RECT, it can be passed straight to Windows rectangle functions. CUISize
 * and CUIPoint read and print "x,y" text, and CUIPoint unpacks signed coordinates from an LPARAM.
 */
#include "ui/base/UIGeometry.h"

#include <gtest/gtest.h>

#include <string>

using SkinUI::CUIPoint;
using SkinUI::CUIRect;
using SkinUI::CUISize;

namespace {

// Checks each edge on its own, so a failure names the field that is wrong.
void ExpectRect(const RECT& rc, LONG l, LONG t, LONG r, LONG b) {
  EXPECT_EQ(l, rc.left);
  EXPECT_EQ(t, rc.top);
  EXPECT_EQ(r, rc.right);
  EXPECT_EQ(b, rc.bottom);
}

}  // namespace

TEST(UIGeometry, RectFromText) {
  struct Case {
    const wchar_t* text;
    LONG l, t, r, b;
  } cases[] = {
      {L"1,2,3,4", 1, 2, 3, 4},
      {L"", 0, 0, 0, 0},
      {nullptr, 0, 0, 0, 0},
      {L" -5, +6,7,8", -5, 6, 7, 8},
      {L"1;2x3 4", 1, 2, 3, 4},
      {L"10,20", 10, 20, 0, 0},
      {L"12", 12, 0, 0, 0},
      {L"1,2,", 1, 2, 0, 0},
      {L"1,2,3,4,5", 1, 2, 3, 4},
  };
  for (const Case& c : cases) {
    // Labels any failure with its input and uses a marker for the null case, since a null pointer
    // cannot be printed as text.
    SCOPED_TRACE(c.text ? c.text : L"(null)");
    ExpectRect(CUIRect(c.text), c.l, c.t, c.r, c.b);
  }
  EXPECT_EQ(std::wstring(L"-1,2,30,40"), CUIRect(-1, 2, 30, 40).ToString().GetData());
}

TEST(UIGeometry, RectOperations) {
  CUIRect rc(10, 20, 30, 60);
  EXPECT_EQ(20, rc.GetWidth());
  EXPECT_EQ(40, rc.GetHeight());
  // Join takes the smaller left and top and the larger right and bottom: (10,20,30,60) with
  // (0,30,20,70) gives (0,20,30,70).
  rc.Join(CUIRect(0, 30, 20, 70));
  ExpectRect(rc, 0, 20, 30, 70);
  CUIRect joined(5, 5, 6, 6);
  joined.Join(CUIRect());  // an all-zero operand is not special
  ExpectRect(joined, 0, 0, 6, 6);

  CUIRect u(5, 5, 6, 6);
  u.Union(CUIRect());  // the system ignores empty rectangles
  ExpectRect(u, 5, 5, 6, 6);
  u.Union(CUIRect(0, 0, 1, 1));
  ExpectRect(u, 0, 0, 6, 6);

  // Normalize swaps reversed edges; ResetOffset then moves the top-left corner to the origin and
  // keeps the 20 x 20 size.
  CUIRect n(30, 40, 10, 20);
  n.Normalize();
  ExpectRect(n, 10, 20, 30, 40);
  n.ResetOffset();
  ExpectRect(n, 0, 0, 20, 20);
  n.Offset(5, -5);
  ExpectRect(n, 5, -5, 25, 15);
  // Deflate(2, 3) moves the left and right sides in by 2 and the top and bottom by 3; Inflate with
  // the same values undoes it.
  n.Deflate(2, 3);
  ExpectRect(n, 7, -2, 23, 12);
  n.Inflate(2, 3);
  ExpectRect(n, 5, -5, 25, 15);
  EXPECT_FALSE(n.IsNull());
  n.Empty();
  EXPECT_TRUE(n.IsNull());

  // A CUIRect is a RECT for the Windows API.
  const CUIRect other(10, 0, 40, 30);
  CUIRect out;
  // After the Join, rc is (0,20,30,70), so its overlap with (10,0,40,30) is (10,20,30,30).
  ASSERT_TRUE(IntersectRect(&out, &rc, &other));
  ExpectRect(out, 10, 20, 30, 30);
}

TEST(UIGeometry, SizeAndPoint) {
  const CUISize fromRect(RECT{1, 2, 11, 32});
  EXPECT_EQ(10, fromRect.cx);
  EXPECT_EQ(30, fromRect.cy);
  const CUISize fromText(L"7,-8");
  EXPECT_EQ(7, fromText.cx);
  EXPECT_EQ(-8, fromText.cy);
  EXPECT_EQ(std::wstring(L"7,-8"), fromText.ToString().GetData());
  EXPECT_EQ(0, CUISize(L"").cx);

  // The low word 0xFFFF is read as signed, giving x = -1, and the high word gives y = 5.
  const CUIPoint minusOne(static_cast<LPARAM>(0x0005FFFF));
  EXPECT_EQ(-1, minusOne.x);
  EXPECT_EQ(5, minusOne.y);
  const CUIPoint packed(MAKELPARAM(static_cast<WORD>(-300), 400));
  EXPECT_EQ(-300, packed.x);
  EXPECT_EQ(400, packed.y);
  const CUIPoint fromText2(L"3,4");
  EXPECT_EQ(std::wstring(L"3,4"), fromText2.ToString().GetData());
  const CUIPoint partial(L"9");
  EXPECT_EQ(9, partial.x);
  EXPECT_EQ(0, partial.y);
  const CUIRect box(-1, -1, 1, 1);
  EXPECT_TRUE(PtInRect(&box, CUIPoint(0, 0)));
  // PtInRect leaves out the right edge, so x = 1 falls outside (-1,-1,1,1).
  EXPECT_FALSE(PtInRect(&box, CUIPoint(1, 0)));
}
