/*
 * Tests CRenderer's plain-text drawing and its markup parser for measuring, drawing and bad input.
 * TextTest owns a CPaintHost and builds each expected value directly with GDI, using the host's
 * default font or one of its style variants. Measure runs DrawHtmlText in calculate mode and
 * returns the grown or shrunk rectangle, and Draw paints into a canvas. The pixel tests either
 * compare against a reference canvas drawn with TextOutW or count pixels that match a colour
 * predicate. Language texts are registered on CPaintHost itself, not on one host, so each test
 * that adds one removes it before it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/render/RenderTestImages.h"
#include "tests/ui/support/PaintHostTestAccess.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::CUIString;
using SkinUI::FontData;
using namespace rendertest;

namespace {

const DWORD kWhite = 0xFFFFFFFF;

bool IsRed(DWORD p) {
  // The thresholds leave room for antialiased edges, which are never pure red.
  return Red(p) >= 200 && Green(p) <= 40 && Blue(p) <= 40;
}
bool IsBlueOrBluish(DWORD p) {
  return Blue(p) > Red(p) + 40;
}
bool IsLinkBlue(DWORD p) {
  return Blue(p) >= 200 && Red(p) <= 40 && Green(p) <= 40;
}
bool IsHoverColour(DWORD p) {
  // The alpha byte is masked off, and a distance of up to 12 is allowed for blended edge pixels.
  return ChannelDistance(p & 0xFFFFFF, 0xD3215F) <= 12;
}
bool IsBright(DWORD p) {
  return Red(p) >= 200 && Green(p) >= 200 && Blue(p) >= 200;
}
bool IsDark(DWORD p) {
  // Blue is not checked, so dark pixels that carry a small blue part still count.
  return Red(p) <= 30 && Green(p) <= 30;
}
bool IsSelectionColour(DWORD p) {
  // This is an exact match without the alpha byte, because a filled background has no
  // antialiasing.
  return (p & 0xFFFFFF) == 0xBAE4FF;
}

class TextTest : public CanvasTest {
protected:
  // Font -1 is the id that the draw calls here pass for the default font.
  FontData* Base() { return m_host.FontInfo(-1); }
  // The host's style variant of the default font, as markup registers it.
  HFONT Variant(bool bold, bool underline, bool italic) {
    const FontData* base = Base();
    // Looking the font up first returns the same HFONT the renderer registered for the markup.
    // Only when it is missing is it added, under id 900 + bold*4 + underline*2 + italic, so each
    // of the eight combinations has its own id, for example 906 for bold and underlined.
    HFONT font = m_host.FindFont(base->faceName, base->size, bold, underline, italic, base->strikeout);
    if (font == nullptr) {
      font = m_host.AddFont(900 + bold * 4 + underline * 2 + italic, base->faceName, base->size, bold, underline,
                            italic, base->strikeout);
    }
    return font;
  }
  int Extent(HFONT font, const wchar_t* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The previous object is selected back before DeleteDC, so the shared font is not left
    // selected in a DC that is being deleted. Only the width is returned.
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return size.cx;
  }
  int BaseExtent(const wchar_t* text) { return Extent(Base()->font, text); }
  // This is the line advance the markup tests expect for one line in the default font.
  int LineHeight() { return Base()->textMetrics.tmHeight + Base()->textMetrics.tmExternalLeading; }

  // The rectangle the text needs, measured in calculate mode from `rect`.
  RECT Measure(const wchar_t* text, RECT rect, UINT style = 0, int font = -1) {
    // Calculate mode draws nothing, so a 10x10 canvas is enough. With link count 0 and null arrays
    // no link is recorded. The rect is a copy, so the caller's rectangle is unchanged.
    PixelCanvas canvas(10, 10);
    int links = 0;
    CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, text, 0xFF000000, nullptr, nullptr, links, font,
                            style | DT_CALCRECT);
    return rect;
  }
  RECT Wide() { return RECT{0, 0, 1000, 500}; }

  void Draw(PixelCanvas& canvas, const wchar_t* text, RECT rect, UINT style = 0, DWORD color = 0xFF000000) {
    int links = 0;
    CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, text, color, nullptr, nullptr, links, -1, style);
  }

  CPaintHost m_host;
};

}  // namespace

// ---- Plain text ----

TEST_F(TextTest, PlainTextDrawsAmpersands) {
  RECT rect = {0, 0, 500, 100};
  PixelCanvas& measure = Canvas("measure", 10, 10);
  CRenderer::DrawPlainText(measure.Dc(), &m_host, rect, L"&&", 0xFF000000, -1, DT_CALCRECT | DT_SINGLELINE);
  // The width of "&&" equals that of two ampersands, so & is not treated as a prefix character.
  EXPECT_EQ(BaseExtent(L"&&"), rect.right - rect.left);

  PixelCanvas& drawn = Canvas("plain", 100, 30, kWhite);
  PixelCanvas& reference = Canvas("reference", 100, 30, kWhite);
  RECT area = {2, 2, 98, 28};
  CRenderer::DrawPlainText(drawn.Dc(), &m_host, area, L"a&b", 0xFF0000FF, -1, DT_SINGLELINE);
  // The reference uses TextOutW, which draws the text as it is, so the drawn canvas must show the
  // ampersand too.
  HGDIOBJ previous = SelectObject(reference.Dc(), Base()->font);
  SetBkMode(reference.Dc(), TRANSPARENT);
  SetTextColor(reference.Dc(), RGB(0, 0, 255));
  TextOutW(reference.Dc(), 2, 2, L"a&b", 3);
  SelectObject(reference.Dc(), previous);
  EXPECT_TRUE(drawn.SameAs(reference));
}

TEST_F(TextTest, PlainTextExpandsLanguageTokens) {
  CPaintHost::AddLanguageText(12, L"Hello");
  RECT rect = {0, 0, 500, 100};
  PixelCanvas& measure = Canvas("measure", 10, 10);
  CRenderer::DrawPlainText(measure.Dc(), &m_host, rect, L"A %{12}", 0, -1, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(BaseExtent(L"A Hello"), rect.right - rect.left);
  // The language text is static on CPaintHost and must be removed so that it does not leak into
  // other tests.
  CPaintHost::RemoveLanguageText(12);
}

// ---- Markup: measuring ----

TEST_F(TextTest, CalculateModeShrinksToTheTextAndDrawsNothing) {
  PixelCanvas& canvas = Canvas("calc", 200, 50, kWhite);
  RECT rect = {10, 5, 190, 45};
  int links = 0;
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"Hello", 0xFF000000, nullptr, nullptr, links, -1,
                          DT_CALCRECT);
  // Right becomes left plus the text width and bottom becomes top plus one line, while left stays
  // 10, for example 10 + 27 = 37.
  EXPECT_EQ(10 + BaseExtent(L"Hello"), rect.right);
  EXPECT_EQ(5 + LineHeight(), rect.bottom);
  EXPECT_EQ(10, rect.left);
  const RECT all = {0, 0, 200, 50};
  EXPECT_EQ(0, canvas.CountNot(all, kWhite));
}

TEST_F(TextTest, BoldTagsInEitherBracketStyle) {
  // Only "bold" is in the bold font; the space and "normal" are measured in the base font.
  const int expected = Extent(Variant(true, false, false), L"bold") + BaseExtent(L" ") + BaseExtent(L"normal");
  const RECT braces = Measure(L"{b}bold{/b} normal", Wide());
  const RECT angles = Measure(L"<b>bold</b> normal", Wide());
  EXPECT_EQ(expected, braces.right);
  EXPECT_EQ(expected, angles.right);
  EXPECT_EQ(LineHeight(), braces.bottom);
  // This guard keeps the test from passing when bold and normal text happen to have the same
  // width.
  EXPECT_GT(expected, BaseExtent(L"bold normal")) << "the bold font is wider";
}

TEST_F(TextTest, ClosingTagsPopWhatIsThere) {
  // Font id 1 at size 30 makes any text left in it clearly wider than text in the base font.
  m_host.AddFont(1, Base()->faceName, 30, false, false, false, false);
  const HFONT bold = Variant(true, false, false);
  // One bold pushed, two popped: y is in the base font.
  EXPECT_EQ(Extent(bold, L"x") + BaseExtent(L"y"), Measure(L"{b}{b}x{/b}{/b}y", Wide()).right);
  // The second pop takes the font of id 1 away as well.
  const RECT measured = Measure(L"{f 1}{b}{b}x{/b}{/b}y", Wide());
  // The bold variant of font 1 was registered by the markup itself, so it can be looked up by face
  // and size.
  const HFONT bigBold = m_host.FindFont(m_host.FontInfo(1)->faceName, 30, true, false, false, false);
  ASSERT_NE(nullptr, bigBold);
  EXPECT_EQ(Extent(bigBold, L"x") + BaseExtent(L"y"), measured.right);
  // Stray closing tags pop nothing.
  EXPECT_EQ(BaseExtent(L"z"), Measure(L"{/b}{/c}{/f}{/i}{/u}{/v}{/p}{/a}z", Wide()).right);
}

TEST_F(TextTest, LineFeedsAndLineTagsStartNewLines) {
  // The measured width is that of the wider of the two lines.
  const int width = BaseExtent(L"a") > BaseExtent(L"bb") ? BaseExtent(L"a") : BaseExtent(L"bb");
  for (const wchar_t* text : {L"a{n}bb", L"a\nbb", L"a<n>bb"}) {
    const RECT rect = Measure(text, Wide());
    // text[1] is the character after 'a', which tells which of the three forms failed.
    EXPECT_EQ(2 * LineHeight(), rect.bottom) << text[1];
    EXPECT_EQ(width, rect.right);
  }
}

TEST_F(TextTest, WordBreakWrapsAfterTheLastSpaceThatFits) {
  // The width fits "aaaa bbbb c" but not "cccc", so the break falls after the second space.
  const RECT rect = {0, 0, BaseExtent(L"aaaa bbbb c"), 500};
  const RECT measured = Measure(L"aaaa bbbb cccc", rect, DT_WORDBREAK);
  EXPECT_EQ(2 * LineHeight(), measured.bottom);
  // The first line keeps its trailing space, so right is the width of "aaaa bbbb ".
  EXPECT_EQ(BaseExtent(L"aaaa bbbb "), measured.right);
}

TEST_F(TextTest, WordLongerThanTheLineIsCutWhereItOverflows) {
  // Five characters fit, so "abcdefghij" is split into two lines without any space, whether or not
  // word break is set.
  const RECT rect = {0, 0, BaseExtent(L"abcde"), 500};
  for (UINT style : {0u, static_cast<UINT>(DT_WORDBREAK)}) {
    const RECT measured = Measure(L"abcdefghij", rect, style);
    EXPECT_EQ(2 * LineHeight(), measured.bottom);
    EXPECT_EQ(BaseExtent(L"abcde"), measured.right);
  }
}

TEST_F(TextTest, EndEllipsisCutsTwoCharactersShortOfTheOverflow) {
  const int width = BaseExtent(L"abcde");
  PixelCanvas& drawn = Canvas("ellipsis", width + 20, 30, kWhite);
  PixelCanvas& reference = Canvas("ellipsis-reference", width + 20, 30, kWhite);
  const RECT rect = {0, 0, width, 30};
  Draw(drawn, L"abcdefghij", rect, DT_SINGLELINE | DT_END_ELLIPSIS, 0xFFFF0000);

  // The reference is clipped to the same rectangle, draws "abc" and then the dots right after it:
  // two characters fewer than the five that fit.
  IntersectClipRect(reference.Dc(), rect.left, rect.top, rect.right, rect.bottom);
  HGDIOBJ previous = SelectObject(reference.Dc(), Base()->font);
  SetBkMode(reference.Dc(), TRANSPARENT);
  SetTextColor(reference.Dc(), RGB(255, 0, 0));
  TextOutW(reference.Dc(), 0, 0, L"abc", 3);
  TextOutW(reference.Dc(), BaseExtent(L"abc"), 0, L"...", 3);
  SelectObject(reference.Dc(), previous);
  EXPECT_TRUE(drawn.SameAs(reference));
}

TEST_F(TextTest, RawModeDrawsTagsAsText) {
  EXPECT_EQ(BaseExtent(L"{b}"), Measure(L"{r}{b}{/r}", Wide()).right);
  // After the raw section closes, tags are parsed again, so y is bold.
  EXPECT_EQ(BaseExtent(L"<i>x") + Extent(Variant(true, false, false), L"y"),
            Measure(L"<r><i>x</r>{b}y{/b}", Wide()).right);
  // Unterminated raw text runs to the end.
  EXPECT_EQ(BaseExtent(L"{b}x"), Measure(L"{r}{b}x", Wide()).right);
}

TEST_F(TextTest, EscapedBracketsAreOneCharacterEach) {
  // A bracket wrapped in the other kind of bracket stands for that one character, so four escapes
  // are four characters wide.
  EXPECT_EQ(BaseExtent(L"{") + BaseExtent(L"}") + BaseExtent(L"<") + BaseExtent(L">"),
            Measure(L"<{><}>{<}{>}", Wide()).right);
}

TEST_F(TextTest, UnknownAndUnclosedTagsAreHarmless) {
  // An unknown tag and its closing tag take no width.
  EXPECT_EQ(BaseExtent(L"x"), Measure(L"{q}x{/q}", Wide()).right);
  EXPECT_EQ(Extent(Variant(true, false, false), L"bold"), Measure(L"{b}bold", Wide()).right);
  // "{b" has no closing bracket and is drawn as text; "{B}" is not a tag because tag names are
  // matched with their case.
  EXPECT_EQ(BaseExtent(L"{b"), Measure(L"{b", Wide()).right);
  EXPECT_EQ(BaseExtent(L"a{B}"), Measure(L"a{B}", Wide()).right);
  // An opening tag without its closing bracket takes the rest of the text as its argument.
  EXPECT_EQ(0, Measure(L"{c #FF0000 and more", Wide()).right);
}

TEST_F(TextTest, SpacingTags) {
  // {x 20} moves the pen 20 pixels right, and {y 40} makes the line end at 40.
  EXPECT_EQ(20 + BaseExtent(L"a"), Measure(L"{x 20}a", Wide()).right);
  EXPECT_EQ(40, Measure(L"{y 40}a", Wide()).bottom);
  EXPECT_EQ(LineHeight() + 10, Measure(L"{p 10}a{/p}", Wide()).bottom);
  // A paragraph starts a new line when the pen is not at the left edge; its spacing already
  // raises the line it ends.
  EXPECT_EQ(2 * (LineHeight() + 10), Measure(L"a{p 10}b{/p}", Wide()).bottom);
}

TEST_F(TextTest, LanguageTokensAreExpanded) {
  CPaintHost::AddLanguageText(12, L"Hello");
  EXPECT_EQ(BaseExtent(L"A Hello"), Measure(L"A %{12}", Wide()).right);
  // Id 99 has no language text, so the token is drawn as it stands.
  EXPECT_EQ(BaseExtent(L"%{99}"), Measure(L"%{99}", Wide()).right);
  CPaintHost::RemoveLanguageText(12);
}

TEST_F(TextTest, FontTagByIdOrDescription) {
  m_host.AddFont(7, Base()->faceName, 28, false, false, false, false);
  const FontData* big = m_host.FontInfo(7);
  const RECT byId = Measure(L"{f 7}x{/f}", Wide());
  EXPECT_EQ(Extent(big->font, L"x"), byId.right);
  // The line height comes from font 7's own metrics and not from the default font.
  EXPECT_EQ(big->textMetrics.tmHeight + big->textMetrics.tmExternalLeading, byId.bottom);

  const RECT described = Measure(L"{f Tahoma 20 Bold Italic}x{/f}", Wide());
  const HFONT font = m_host.FindFont(L"Tahoma", 20, true, false, true, false);
  ASSERT_NE(nullptr, font);
  EXPECT_GE(described.right, Extent(font, L"x"));
  // Unregistered ids fall back to the default font.
  EXPECT_EQ(BaseExtent(L"x"), Measure(L"{f 4711}x{/f}", Wide()).right);
}

TEST_F(TextTest, RepeatedPaintsCreateNoFonts) {
  PixelCanvas& canvas = Canvas("styles", 300, 30, kWhite);
  const RECT rect = {0, 0, 300, 30};
  const wchar_t* text = L"{b}b{/b}{u}u{/u}{i}i{/i}{a x}link{/a}{f Tahoma 12 bold}f{/f}";
  Draw(canvas, text, rect);
  // Bold, underlined (also for the link), italic, and the described font.
  const int fonts = m_host.OwnResources().fonts.GetSize();
  // The fixture's host starts with none of its own fonts. Reading the count after the first paint
  // lets later paints be compared with it.
  EXPECT_EQ(4, fonts);
  for (int i = 0; i < 5; ++i) {
    Draw(canvas, text, rect);
  }
  // Five more paints must reuse the fonts from the first one.
  EXPECT_EQ(fonts, m_host.OwnResources().fonts.GetSize());
}

// ---- Markup: drawing ----

TEST_F(TextTest, ColourTags) {
  PixelCanvas& red = Canvas("red", 100, 30, kWhite);
  const RECT rect = {0, 0, 100, 30};
  Draw(red, L"{c #FF0000}red{/c}", rect);
  // More than 5 matching pixels shows that text was drawn, not only one stray edge pixel.
  EXPECT_GT(red.CountIf(rect, IsRed), 5);
  EXPECT_EQ(0, red.CountIf(rect, IsBlueOrBluish));

  // #FFFF0000 read as a signed number saturates to 7FFFFFFF: white.
  PixelCanvas& white = Canvas("saturated", 100, 30, 0xFF000000);
  Draw(white, L"{c #FFFF0000}white{/c}", rect);
  EXPECT_GT(white.CountIf(rect, IsBright), 5);
  EXPECT_EQ(0, white.CountIf(rect, IsRed));

  // Garbage reads as 0: black, drawn as blue 1.
  PixelCanvas& garbage = Canvas("garbage", 100, 30, kWhite);
  // The default colour passed is red, so no red pixel proves the tag's colour won.
  Draw(garbage, L"{c zz}dark{/c}", rect, 0, 0xFFFF0000);
  EXPECT_GT(garbage.CountIf(rect, IsDark), 5);
  EXPECT_EQ(0, garbage.CountIf(rect, IsRed));
}

TEST_F(TextTest, SelectionTagPaintsTheSelectedBackground) {
  PixelCanvas& canvas = Canvas("selection", 100, 30, kWhite);
  const RECT rect = {0, 0, 100, 30};
  Draw(canvas, L"a{s}sel{/s} b", rect);
  EXPECT_GT(canvas.CountIf(rect, IsSelectionColour), 10);
  // The check starts one pixel past the width of "asel", so " b" and the rest of the line must not
  // be selected.
  const RECT afterSelection = {BaseExtent(L"asel") + 1, 0, 100, 30};
  EXPECT_EQ(0, canvas.CountIf(afterSelection, IsSelectionColour));
}

TEST_F(TextTest, LinkFillsItsRectangleAndHoverChangesItsColour) {
  PixelCanvas& canvas = Canvas("link", 200, 40, kWhite);
  RECT links[4];
  CUIString targets[4];
  int count = 4;
  RECT rect = {10, 5, 190, 35};
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"{a page1}here{/a} more", 0xFF000000, links, targets, count,
                          -1, 0);
  ASSERT_EQ(1, count);
  EXPECT_STREQ(L"page1", targets[0].GetData());
  // Link text is drawn in the underlined variant, so the rectangle is as wide as underlined
  // "here".
  const int width = Extent(Variant(false, true, false), L"here");
  EXPECT_EQ(10, links[0].left);
  EXPECT_EQ(5, links[0].top);
  EXPECT_EQ(10 + width, links[0].right);
  EXPECT_EQ(5 + LineHeight(), links[0].bottom);
  EXPECT_GT(canvas.CountIf(links[0], IsLinkBlue), 5);
  EXPECT_EQ(0, canvas.CountIf(links[0], IsHoverColour));

  PixelCanvas& hovered = Canvas("link-hover", 200, 40, kWhite);
  // The mouse is placed 2 pixels inside the link rectangle found by the first draw.
  SkinUI::PaintHostTestAccess::SetMousePosition(m_host, POINT{links[0].left + 2, links[0].top + 2});
  // count is 1 after the first call, which is still room for the one link.
  CRenderer::DrawHtmlText(hovered.Dc(), &m_host, rect, L"{a page1}here{/a} more", 0xFF000000, links, targets, count,
                          -1, 0);
  EXPECT_EQ(1, count);
  EXPECT_GT(hovered.CountIf(links[0], IsHoverColour), 5);
  EXPECT_EQ(0, hovered.CountIf(links[0], IsLinkBlue));
}

TEST_F(TextTest, WrappedLinkFillsTwoRectanglesWithOneTarget) {
  RECT links[4];
  CUIString targets[4];
  int count = 4;
  const HFONT underlined = Variant(false, true, false);
  // The width is measured in the underlined font, because the whole text is a link.
  RECT rect = {0, 0, Extent(underlined, L"aaaa bbbb c"), 200};
  PixelCanvas& canvas = Canvas("wrapped-link", rect.right, 200, kWhite);
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"{a t}aaaa bbbb cccc{/a}", 0xFF000000, links, targets, count,
                          -1, DT_WORDBREAK);
  // One link that wraps is recorded once for each line, each time with the same target.
  ASSERT_EQ(2, count);
  EXPECT_STREQ(L"t", targets[0].GetData());
  EXPECT_STREQ(L"t", targets[1].GetData());
  const RECT first = {0, 0, Extent(underlined, L"aaaa bbbb "), LineHeight()};
  const RECT second = {0, LineHeight(), Extent(underlined, L"cccc"), 2 * LineHeight()};
  EXPECT_TRUE(EqualRect(&first, &links[0])) << links[0].left << "," << links[0].top << "," << links[0].right << ","
                                            << links[0].bottom;
  EXPECT_TRUE(EqualRect(&second, &links[1])) << links[1].left << "," << links[1].top << "," << links[1].right
                                             << "," << links[1].bottom;
}

TEST_F(TextTest, LinksBeyondTheArraysAreNotRecorded) {
  RECT links[3];
  CUIString targets[3];
  const RECT sentinel = {-7, -7, -7, -7};
  links[2] = sentinel;
  // The room is 2 although the arrays hold 3, so the third link must leave links[2] and targets[2]
  // untouched.
  int count = 2;
  RECT rect = Wide();
  PixelCanvas& canvas = Canvas("links", 10, 10);
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"{a 1}x{/a}{a 2}y{/a}{a 3}z{/a}", 0, links, targets, count,
                          -1, 0);
  EXPECT_EQ(2, count);
  EXPECT_TRUE(EqualRect(&sentinel, &links[2]));
  EXPECT_TRUE(targets[2].IsEmpty());
  EXPECT_STREQ(L"2", targets[1].GetData());
}

TEST_F(TextTest, CentredLinesAreCentredEachOnItsOwnWidth) {
  RECT links[2];
  CUIString targets[2];
  int count = 2;
  RECT rect = {0, 0, 200, 100};
  PixelCanvas& canvas = Canvas("centred", 200, 100, kWhite);
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"{a 1}aa{/a}{n}{a 2}bbbbbb{/a}", 0, links, targets, count, -1,
                          DT_CENTER);
  ASSERT_EQ(2, count);
  const HFONT underlined = Variant(false, true, false);
  // Each line is centred on its own width; for example, a width of 14 gives a left edge of 93.
  EXPECT_EQ((200 - Extent(underlined, L"aa")) / 2, links[0].left);
  EXPECT_EQ((200 - Extent(underlined, L"bbbbbb")) / 2, links[1].left);
  // The pixels are where the rectangles say.
  const RECT leftOfFirst = {0, 0, links[0].left - 1, LineHeight()};
  EXPECT_EQ(0, canvas.CountNot(leftOfFirst, kWhite));
  EXPECT_GT(canvas.CountNot(links[0], kWhite), 3);
}

TEST_F(TextTest, SingleLineCentreAndVerticalCentreMoveTheText) {
  RECT links[1];
  CUIString targets[1];
  int count = 1;
  RECT rect = {0, 0, 200, 100};
  PixelCanvas& canvas = Canvas("single-centred", 200, 100, kWhite);
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, L"{a x}ab{/a}", 0, links, targets, count, -1,
                          DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  ASSERT_EQ(1, count);
  const int width = Extent(Variant(false, true, false), L"ab");
  // Left is the middle minus half the width, rounded down. For a width of 15 this gives 100 - 7 =
  // 93, where (200 - 15) / 2 would give 92.
  EXPECT_EQ(100 - width / 2, links[0].left);
  EXPECT_EQ(50 - LineHeight() / 2, links[0].top);
}

TEST_F(TextTest, ImageTagDrawsOneFrame) {
  const DWORD quarters[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // The 40-pixel image has four 10-pixel quarters, one colour each, so a frame's colour shows
  // which frame was drawn.
  ImagePtr icon = MakeImage(40, 10, [&](int x, int) { return quarters[x / 10]; });
  m_host.OwnResources().images.Insert(L"icon.png", icon.release());
  // The image sits at the bottom of its line, and the line is at least as tall as the image.
  const int lineHeight = LineHeight() > 10 ? LineHeight() : 10;

  PixelCanvas& canvas = Canvas("image-frame", 100, 40, 0xFF000000);
  const RECT rect = {0, 0, 100, 40};
  Draw(canvas, L"{i icon.png 4 2}", rect);
  const RECT box = {0, lineHeight - 10, 10, lineHeight};
  EXPECT_EQ(0, canvas.CountNot(box, 0xFF0000FF)) << "third quarter";
  // The pixel just right of the first 10 columns stays black, so only one frame's width is drawn.
  EXPECT_EQ(0xFF000000u, canvas.At(10, lineHeight - 5));

  PixelCanvas& outOfRange = Canvas("image-frame-0", 100, 40, 0xFF000000);
  Draw(outOfRange, L"{i icon.png 4 7}", rect);
  // Frame 7 of 4 is out of range and falls back to frame 0.
  EXPECT_EQ(0, outOfRange.CountNot(box, 0xFFFF0000)) << "frame 0";

  // With a frame count of 4 the image takes one 10-pixel frame; with only the file attribute it
  // takes all 40 pixels.
  EXPECT_EQ(10 + BaseExtent(L"x"), Measure(L"{i icon.png 4}x", Wide()).right);
  EXPECT_EQ(40, Measure(L"{i file='icon.png'}", Wide()).right);
  // A missing image is skipped.
  EXPECT_EQ(BaseExtent(L"x"), Measure(L"{i missing.png}x", Wide()).right);
}

TEST_F(TextTest, ImageThatDoesNotFitMovesToTheNextLine) {
  ImagePtr icon = MakeImage(30, 30, [](int, int) { return 0xFF00FF00; });
  m_host.OwnResources().images.Insert(L"big.png", icon.release());
  const int x = BaseExtent(L"ab");
  // The image is 30 wide, but only 20 pixels are left after "ab", so the image starts the second
  // line: one text line plus 30.
  const RECT rect = {0, 0, x + 20, 500};
  const RECT measured = Measure(L"ab{i big.png}", rect);
  EXPECT_EQ(LineHeight() + 30, measured.bottom);
}

// ---- Bad input ----

TEST_F(TextTest, NeverReadsPastTheEndOfTheText) {
  // Each fragment ends inside a tag, an argument, an escape, a language token or raw text.
  const wchar_t* texts[] = {L"{",      L"<",        L"{b",        L"{b ",      L"<a",          L"{/",
                            L"{/b",    L"{i ",      L"{i x 4 ",   L"{c #",     L"{f ",         L"{f Arial 1",
                            L"{r}a{/", L"{r}abc{/r", L"{r}{/r",   L"%{",       L"%{1",         L"a<{",
                            L"{<",     L"{<}",      L"&",         L"{x 1",     L"{a",          L"{a x}y",
                            L"{p",     L"{v center", L"{s}x",     L"a\n",      L"\n\n",        L"{i file='"};
  PixelCanvas& canvas = Canvas("fragments", 200, 60, kWhite);
  for (const wchar_t* text : texts) {
    GuardedText guarded(text);
    RECT links[2];
    CUIString targets[2];
    // Each fragment runs under four styles, through both the markup and the plain drawing call.
    for (UINT style : {0u, static_cast<UINT>(DT_CALCRECT), static_cast<UINT>(DT_WORDBREAK | DT_END_ELLIPSIS),
                       static_cast<UINT>(DT_SINGLELINE | DT_CENTER | DT_VCENTER)}) {
      RECT rect = {0, 0, 30, 60};
      int count = 2;
      CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, guarded.Get(), 0, links, targets, count, -1, style);
      // The link count never grows past the room that was passed in.
      EXPECT_LE(count, 2);
      // The rectangle is reset because calculate mode rewrites it.
      rect = RECT{0, 0, 30, 60};
      CRenderer::DrawPlainText(canvas.Dc(), &m_host, rect, guarded.Get(), 0, -1, style);
    }
  }
}

TEST_F(TextTest, HundredThousandCharactersOfMarkup) {
  std::wstring soup;
  const wchar_t* pieces[] = {L"word ", L"{b}", L"{/b}", L"{c #FF00FF}", L"{/c}", L"{a t}", L"{/a}",
                             L"{i}", L"{/i}", L"\n", L"{s}", L"{/s}", L"{u}", L"{/u}", L"x{n}", L"{y 3}",
                             L"{v center}", L"{/v}", L"{q}", L"<", L"{", L"supercalifragilistic", L"{p 2}", L"{/p}"};
  unsigned int seed = 12345;
  while (soup.size() < 100000) {
    // A linear congruential step with a fixed seed gives the same soup on each run. The upper bits
    // are used because the low bits of such a generator repeat quickly.
    seed = seed * 1103515245 + 12345;
    soup += pieces[(seed >> 16) % (sizeof(pieces) / sizeof(pieces[0]))];
  }
  // Cutting to exactly 100000 characters may end the text in the middle of a tag.
  soup.resize(100000);
  GuardedText guarded(soup);
  PixelCanvas& canvas = Canvas("soup", 400, 230, kWhite);
  RECT links[16];
  CUIString targets[16];
  int count = 16;
  RECT rect = {0, 0, 400, 230};
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, guarded.Get(), 0xFF000000, links, targets, count, -1,
                          DT_WORDBREAK);
  EXPECT_LE(count, 16);
  EXPECT_GT(canvas.CountNot(rect, kWhite), 100);

  count = 16;
  RECT measured = {0, 0, 400, 230};
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, measured, guarded.Get(), 0xFF000000, links, targets, count, -1,
                          DT_WORDBREAK | DT_CALCRECT);
  // In calculate mode, lines below the 230-pixel rectangle still count.
  EXPECT_GT(measured.bottom, 230) << "calculate mode measures every line";
  // The soup has more than 16 links, so the count stops at the room given, even in calculate mode.
  EXPECT_EQ(16, count);

  RECT single = {0, 0, 400, 30};
  count = 16;
  // Only completion is checked here: one line, cut with an ellipsis and centred.
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, single, guarded.Get(), 0xFF000000, links, targets, count, -1,
                          DT_SINGLELINE | DT_END_ELLIPSIS | DT_CENTER);
}

TEST_F(TextTest, NullTextOrHostOrEmptyRectangleDoesNothing) {
  PixelCanvas& canvas = Canvas("nothing", 20, 20, kWhite);
  RECT rect = {0, 0, 20, 20};
  int count = 3;
  CRenderer::DrawHtmlText(canvas.Dc(), nullptr, rect, L"x", 0, nullptr, nullptr, count, -1, 0);
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, rect, nullptr, 0, nullptr, nullptr, count, -1, 0);
  // The rectangle is zero pixels wide.
  RECT empty = {5, 5, 5, 20};
  CRenderer::DrawHtmlText(canvas.Dc(), &m_host, empty, L"x", 0, nullptr, nullptr, count, -1, 0);
  CRenderer::DrawPlainText(canvas.Dc(), nullptr, rect, L"x", 0, -1, 0);
  CRenderer::DrawPlainText(canvas.Dc(), &m_host, rect, nullptr, 0, -1, 0);
  EXPECT_EQ(0, canvas.CountNot(rect, kWhite));
  // None of the five calls changes count or draws a pixel.
  EXPECT_EQ(3, count);
}
