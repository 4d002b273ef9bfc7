#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/ControlTestSupport.h"
#include "tests/ui/support/HostWindow.h"
#include "ui/controls/LabelUI.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;
using rendertest::CanvasTest;
using rendertest::Hex;
using rendertest::PixelCanvas;

namespace {

const RECT kWhole = {0, 0, 1000, 1000};

struct StyleCase {
  const wchar_t* attributes;
  UINT start;
  UINT expected;
};

TEST(LabelAttributes, AlignmentWordsApplyInOrderLeftCenterRight) {
  const StyleCase cases[] = {
      {L"align=\"right\"", DT_CENTER | DT_VCENTER | DT_SINGLELINE, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
      {L"align=\"center right\"", DT_VCENTER | DT_SINGLELINE, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
      {L"align=\"rightcenter\"", DT_VCENTER | DT_SINGLELINE, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
      {L"align=\"left\"", DT_RIGHT | DT_CENTER | DT_SINGLELINE, DT_SINGLELINE},
      {L"align=\"middle\"", DT_RIGHT, DT_RIGHT},
      {L"valign=\"top\"", DT_VCENTER | DT_BOTTOM, 0},
      {L"valign=\"bottom\"", DT_VCENTER | DT_SINGLELINE, DT_BOTTOM | DT_SINGLELINE},
      {L"valign=\"vcenter\"", DT_BOTTOM, DT_VCENTER},
      {L"endellipsis=\"true\"", DT_SINGLELINE, DT_SINGLELINE | DT_END_ELLIPSIS},
      {L"endellipsis=\"TRUE\"", DT_SINGLELINE | DT_END_ELLIPSIS, DT_SINGLELINE},
      {L"multiline=\"true\"", DT_VCENTER | DT_SINGLELINE, DT_VCENTER | DT_WORDBREAK},
      {L"multiline=\"false\"", DT_WORDBREAK, DT_WORDBREAK | DT_SINGLELINE},
  };
  for (const StyleCase& c : cases) {
    CLabelUI* label = Make<CLabelUI>();
    label->SetTextStyle(c.start);
    label->ApplyAttributeList(c.attributes);
    EXPECT_EQ(c.expected, label->TextStyle()) << testing::PrintToString(std::wstring(c.attributes));
    label->DeleteSelf();
  }
}

TEST(LabelAttributes, ColoursPaddingEffectsAndDefaults) {
  CLabelUI* label = Make<CLabelUI>();
  EXPECT_EQ(std::wstring(L"Label"), label->ControlClass());
  EXPECT_EQ(static_cast<void*>(label), label->FindInterface(L"Label"));
  EXPECT_EQ(static_cast<void*>(label), label->FindInterface(L"Control"));
  EXPECT_EQ(nullptr, label->FindInterface(L"Button"));
  EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE), label->TextStyle());
  EXPECT_EQ(-1, label->Font());

  label->ApplyAttributeList(
      L"textcolor=\"f0543f\" textcolor1=\"#f0543f\" disabledtextcolor=\"#80112233\" disabledbkcolor=\"ff00ff00\" "
      L"textpadding=\"10\" font=\"3\" showhtml=\"true\" strokecolor=\"zz\" textshadowcolora=\"#ff010203\" "
      L"luminousfuzzy=\"0\" rhaa=\"2\" gradientlength=\"7\" gradientangle=\"-4\" enabledeffect=\"true\"");
  EXPECT_EQ(0xFFF0543Fu, label->TextColor());   // alpha added by SetTextColor
  EXPECT_EQ(0x00F0543Fu, label->TextColor1());  // stored as written: transparent
  EXPECT_EQ(0x80112233u, label->DisabledTextColor());
  EXPECT_EQ(0xFF00FF00u, label->DisabledBackgroundColor());
  EXPECT_EQ(CUIRect(10, 0, 0, 0), label->TextPadding());
  EXPECT_EQ(3, label->Font());
  EXPECT_TRUE(label->IsShowHtml());
  EXPECT_EQ(0u, label->StrokeColor());  // unparsable: no colour
  EXPECT_EQ(0xFF010203u, label->TextShadowColorA());
  EXPECT_FLOAT_EQ(3.0f, label->LuminousFuzzy());  // 0 is ignored
  EXPECT_EQ(2, label->TextRenderingHint());
  EXPECT_EQ(7, label->GradientLength());
  EXPECT_EQ(-4, label->GradientAngle());
  EXPECT_TRUE(label->IsEffectEnabled());
  label->ApplyAttributeList(L"luminousfuzzy=\"-2\" AutoCalWidth=\"TRUE\" autocalheight=\"True\"");
  EXPECT_FLOAT_EQ(3.0f, label->LuminousFuzzy());
  EXPECT_TRUE(label->IsAutoCalcWidth());
  EXPECT_TRUE(label->IsAutoCalcHeight());
  label->ApplyAttributeList(L"luminousfuzzy=\"1.5\" autocalwidth=\"false\"");
  EXPECT_FLOAT_EQ(1.5f, label->LuminousFuzzy());
  EXPECT_FALSE(label->IsAutoCalcWidth());
  label->DeleteSelf();
}

// The glow divides by the factor and sizes bitmaps with the quotient: only finite factors from
// 0.0001 up are taken; every other value leaves the factor as it was (3).
TEST(LabelAttributes, LuminousFuzzyTakesOnlyUsableFactors) {
  struct TextCase {
    const wchar_t* value;
    float expected;
  } texts[] = {
      {L"1.5", 1.5f},  {L"0.0001", 0.0001f}, {L"1e30", 1e30f}, {L"0", 3.0f},      {L"-2", 3.0f},
      {L"abc", 3.0f},  {L"1e39", 3.0f},      {L"1e400", 3.0f}, {L"-1e400", 3.0f}, {L"nan", 3.0f},
      {L"inf", 3.0f},
  };
  for (const TextCase& c : texts) {
    CLabelUI* label = Make<CLabelUI>();
    label->SetAttribute(L"luminousfuzzy", c.value);
    EXPECT_FLOAT_EQ(c.expected, label->LuminousFuzzy()) << testing::PrintToString(std::wstring(c.value));
    label->DeleteSelf();
  }
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), 0.00009f};
  for (float value : values) {
    CLabelUI* label = Make<CLabelUI>();
    label->SetLuminousFuzzy(value);
    EXPECT_FLOAT_EQ(3.0f, label->LuminousFuzzy()) << value;
    label->DeleteSelf();
  }
}

TEST(LabelAttributes, ShadowOffsetFollowsTheAngleBeforePlacement) {
  struct Case {
    const wchar_t* value;
    float first;
    float second;
  } cases[] = {
      {L"3,45", -3.0f, -3.0f},    {L"3,0", -3.0f, -3.0f},    {L"3,180", -3.0f, 3.0f},
      {L"3,-45", 3.0f, -3.0f},    {L"3,-135", 3.0f, 3.0f},   {L"3,90", -3.0f, -3.0f},
      {L"3,-90", 3.0f, 3.0f},     {L"0,10", 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    CLabelUI* label = Make<CLabelUI>();
    label->SetAttribute(L"shadowoffset", c.value);
    EXPECT_FLOAT_EQ(c.first, label->ShadowOffset()[0]) << testing::PrintToString(std::wstring(c.value));
    EXPECT_FLOAT_EQ(c.second, label->ShadowOffset()[1]) << testing::PrintToString(std::wstring(c.value));
    label->DeleteSelf();
  }
  CLabelUI* label = Make<CLabelUI>(L"shadowoffset=\"2,45\"");
  label->SetAttribute(L"shadowoffset", L"5,181");  // out of range: kept
  EXPECT_FLOAT_EQ(-2.0f, label->ShadowOffset()[0]);
  label->DeleteSelf();
}

// Labels measured with a real window's DC and the host's fonts.
class LabelMeasure : public ::testing::Test {
protected:
  void SetUp() override {
    window.host.AddFont(0, L"Tahoma", 14, false, false, false, false);
    window.host.AddFont(1, L"Tahoma", 30, false, false, false, false);
  }
  void TearDown() override {
    for (CLabelUI* label : labels) {
      label->DeleteSelf();
    }
  }
  CLabelUI* Label(const wchar_t* attributes) {
    CLabelUI* label = Make<CLabelUI>(attributes);
    label->AttachHost(&window.host, nullptr, false);
    labels.push_back(label);
    return label;
  }
  SIZE TextExtent(const wchar_t* text, int font, UINT style, LONG widthBound = 99999) {
    RECT rc = {0, 0, widthBound, 99999};
    HDC dc = window.host.PaintDC();
    HGDIOBJ old = SelectObject(dc, window.host.FontInfo(font)->font);
    DrawTextW(dc, text, -1, &rc, style | DT_CALCRECT);
    SelectObject(dc, old);
    return SIZE{rc.right, rc.bottom};
  }
  LONG FontHeight(int font) { return window.host.FontInfo(font)->textMetrics.tmHeight; }

  HostWindow window{300, 200};
  std::vector<CLabelUI*> labels;
};

TEST_F(LabelMeasure, SingleLineTextWidthPlusPaddingAndFontHeightPlusEight) {
  CLabelUI* label = Label(L"text=\"Uninstalling\" font=\"0\" textpadding=\"3,2,4,1\"");
  const SIZE text = TextExtent(L"Uninstalling", 0, DT_SINGLELINE | DT_VCENTER);
  ASSERT_GT(text.cx, 20);
  const CUISize size = label->MeasureSize(CUISize(300, 200));
  EXPECT_EQ(text.cx + 7, size.cx);
  EXPECT_EQ(FontHeight(0) + 8 + 3, size.cy);

  label->SetAttribute(L"enabledeffect", L"true");
  label->SetText(L"Uninstalling");  // the same text still measures again
  const CUISize wider = label->MeasureSize(CUISize(300, 200));
  EXPECT_EQ(static_cast<LONG>((text.cx + 7) * 1.03), wider.cx);
}

TEST_F(LabelMeasure, FixedSizesWinAndAFixedWidthKeepsTheNaturalHeight) {
  CLabelUI* both = Label(L"text=\"abc\" width=\"80\" height=\"30\"");
  EXPECT_EQ(CUISize(80, 30), both->MeasureSize(CUISize(10, 10)));
  CLabelUI* width = Label(L"text=\"abc\" width=\"80\" font=\"0\"");
  EXPECT_EQ(CUISize(80, FontHeight(0) + 8), width->MeasureSize(CUISize(300, 200)));
  EXPECT_EQ(CUISize(80, FontHeight(0) + 8), width->MeasureSize(CUISize(300, 200)));
  CLabelUI* height = Label(L"text=\"abc\" height=\"17\" font=\"0\"");
  EXPECT_EQ(CUISize(TextExtent(L"abc", 0, DT_SINGLELINE).cx, 17), height->MeasureSize(CUISize(300, 200)));
}

TEST_F(LabelMeasure, CacheIsKeptUntilSomethingChanges) {
  CLabelUI* label = Label(L"text=\"Wide text\" font=\"0\"");
  const CUISize small = label->MeasureSize(CUISize(300, 200));
  // Re-registering font 0 larger does not reach a cached measurement...
  window.host.AddFont(0, L"Tahoma", 30, false, false, false, false);
  EXPECT_EQ(small, label->MeasureSize(CUISize(300, 200)));
  // ...a different available size, the same text set again, or a new padding do.
  const CUISize large = label->MeasureSize(CUISize(301, 200));
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(large.cy, small.cy);
  window.host.AddFont(0, L"Tahoma", 14, false, false, false, false);
  EXPECT_EQ(large, label->MeasureSize(CUISize(301, 200)));
  label->SetText(L"Wide text");
  EXPECT_EQ(small, label->MeasureSize(CUISize(301, 200)));
  label->SetTextPadding(CUIRect(1, 1, 1, 1));
  EXPECT_EQ(CUISize(small.cx + 2, small.cy + 2), label->MeasureSize(CUISize(301, 200)));
}

TEST_F(LabelMeasure, MultiLineBreaksAtTheAvailableWidth) {
  const wchar_t* text = L"one two three four five six seven eight nine ten";
  CLabelUI* label = Label(L"font=\"0\" multiline=\"true\"");
  label->SetText(text);
  const CUISize size = label->MeasureSize(CUISize(80, 500));
  const SIZE expected = TextExtent(text, 0, DT_WORDBREAK | DT_VCENTER, 80);
  EXPECT_EQ(expected.cx, size.cx);
  EXPECT_EQ(expected.cy, size.cy);
  EXPECT_GT(size.cy, 2 * FontHeight(0));
  EXPECT_LE(size.cx, 80);
}

TEST_F(LabelMeasure, EmptyTextAndNoHostMeasureOnlyThePadding) {
  CLabelUI* empty = Label(L"textpadding=\"5,0,5,0\" font=\"0\"");
  EXPECT_EQ(CUISize(10, FontHeight(0) + 8), empty->MeasureSize(CUISize(100, 100)));
  CLabelUI* lonely = Make<CLabelUI>(L"text=\"x\" textpadding=\"1,2,3,4\"");
  EXPECT_EQ(CUISize(4, 14), lonely->MeasureSize(CUISize(100, 100)));
  lonely->DeleteSelf();
}

// Pixels: labels drawn into a memory canvas with the host's fonts and colours.
class LabelPaint : public CanvasTest {
protected:
  void SetUp() override {
    window.host.AddFont(0, L"Tahoma", 20, true, false, false, false);
    window.host.SetDefaultFontColor(0xFF000000);
  }
  void TearDown() override {
    if (label != nullptr) {
      label->DeleteSelf();
    }
    CanvasTest::TearDown();
  }
  CLabelUI* Label(const wchar_t* attributes, const RECT& rect) {
    label = Make<CLabelUI>(attributes);
    label->AttachHost(&window.host, nullptr, false);
    label->SetItemRect(rect, false);
    return label;
  }
  // Columns and rows holding pixels that are not the ground.
  static RECT InkBounds(const PixelCanvas& canvas, DWORD ground) {
    RECT ink = {canvas.Width(), canvas.Height(), -1, -1};
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        if ((canvas.At(x, y) & 0xFFFFFF) != (ground & 0xFFFFFF)) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.top = std::min<LONG>(ink.top, y);
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1);
        }
      }
    }
    return ink;
  }

  HostWindow window{300, 200};
  CLabelUI* label = nullptr;
};

TEST_F(LabelPaint, AlignmentAndPaddingPlaceTheText) {
  struct Case {
    const wchar_t* attributes;
    int expectLeft;   // -1: do not check
    int expectRight;  // -1: do not check
  } cases[] = {
      {L"text=\"HI\" font=\"0\" textpadding=\"12,0,0,0\"", 12, -1},
      {L"text=\"HI\" font=\"0\" align=\"right\" textpadding=\"0,0,9,0\"", -1, 191},
  };
  for (const Case& c : cases) {
    PixelCanvas& canvas = Canvas("align", 200, 60, 0xFFFFFFFF);
    Label(c.attributes, RECT{0, 0, 200, 60});
    label->Paint(canvas.Dc(), kWhole, nullptr);
    const RECT ink = InkBounds(canvas, 0xFFFFFFFF);
    ASSERT_LT(ink.left, ink.right) << "nothing drawn";
    if (c.expectLeft >= 0) {
      EXPECT_GE(ink.left, c.expectLeft);
      EXPECT_LE(ink.left, c.expectLeft + 3);
    }
    if (c.expectRight >= 0) {
      EXPECT_LE(ink.right, c.expectRight);
      EXPECT_GE(ink.right, c.expectRight - 3);
    }
    // Centred vertically: as much room above as below, within a pixel or two.
    EXPECT_NEAR(ink.top, 60 - ink.bottom, 6) << ink;
    label->DeleteSelf();
    label = nullptr;
  }
}

TEST_F(LabelPaint, CentredTextAndDisabledColours) {
  PixelCanvas& canvas = Canvas("centre", 200, 40, 0xFFFFFFFF);
  Label(L"text=\"MMM\" font=\"0\" align=\"center\" disabledtextcolor=\"#ffff0000\" disabledbkcolor=\"#ff0000ff\" "
        L"bkcolor=\"ff00ff00\"",
        RECT{0, 0, 200, 40});
  label->Paint(canvas.Dc(), kWhole, nullptr);
  RECT ink = InkBounds(canvas, 0xFF00FF00);
  EXPECT_NEAR(ink.left, 200 - ink.right, 3) << ink;
  EXPECT_EQ(0xFF00FF00u, canvas.At(1, 1) | 0xFF000000);

  label->SetEnabled(false);
  canvas.Fill(0xFFFFFFFF);
  label->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_EQ(0xFF0000FFu, canvas.At(1, 1) | 0xFF000000) << Hex(canvas.At(1, 1));
  // The text turned red.
  int red = 0;
  for (int x = ink.left; x < ink.right; ++x) {
    for (int y = 0; y < 40; ++y) {
      red += (canvas.At(x, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
    }
  }
  EXPECT_GT(red, 10);
}

TEST_F(LabelPaint, EmptyTextDrawsNothingAndDefaultColoursAreTakenOnce) {
  PixelCanvas& canvas = Canvas("empty", 100, 30, 0xFFFFFFFF);
  Label(L"font=\"0\"", RECT{0, 0, 100, 30});
  label->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_EQ(0, canvas.CountNot(RECT{0, 0, 100, 30}, 0xFFFFFFFF));
  EXPECT_EQ(0xFF000000u, label->TextColor());
  window.host.SetDefaultFontColor(0xFF123456);
  label->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_EQ(0xFF000000u, label->TextColor());
}

TEST_F(LabelPaint, EffectTextIsRightAlignedInItsColourWithoutGlowOrShadow) {
  // The uninstaller's percentage label.
  PixelCanvas& canvas = Canvas("effect", 400, 240, 0xFFFFFFFF);
  Label(L"text=\"100%\" enabledeffect=\"true\" width=\"80\" height=\"30\" align=\"right\" textcolor=\"fff0543f\" "
        L"font=\"0\"",
        RECT{299, 195, 379, 225});
  label->Paint(canvas.Dc(), kWhole, nullptr);
  const RECT ink = InkBounds(canvas, 0xFFFFFFFF);
  ASSERT_LT(ink.left, ink.right) << "nothing drawn";
  EXPECT_GE(ink.left, 299);
  EXPECT_LE(ink.right, 379);
  EXPECT_GE(ink.top, 195);
  EXPECT_LE(ink.bottom, 225);
  EXPECT_GT(ink.right, 379 - 10) << ink;  // against the right edge
  EXPECT_GT(ink.left, 299 + 10) << ink;   // not from the left
  EXPECT_NEAR(ink.top - 195, 225 - ink.bottom, 6) << ink;
  // Solid text pixels are the accent colour; partly covered ones lie between it and white.
  int solid = 0;
  for (int y = ink.top; y < ink.bottom; ++y) {
    for (int x = ink.left; x < ink.right; ++x) {
      const DWORD c = canvas.At(x, y) | 0xFF000000;
      solid += rendertest::ChannelDistance(c, 0xFFF0543F) <= 8 ? 1 : 0;
      EXPECT_GE(rendertest::Red(c), 0xE0) << Hex(c) << " at " << x << "," << y;
    }
  }
  EXPECT_GT(solid, 20);
}

// The effect text keeps its GDI+ font, format and brushes from paint to paint. After each change
// below, the label that kept them must draw exactly the pixels of a new label given the same
// attributes, rectangle and font: a kept object that should have been made again shows here.
TEST_F(LabelPaint, EffectTextWithKeptGdiplusObjectsDrawsWhatANewLabelDraws) {
  struct Step {
    const char* name;
    const wchar_t* attributes;  // applied to the kept label, and to every new one from here on
    RECT rect;
    const wchar_t* fontFace;  // font 0 registered again with this face, or null
  } steps[] = {
      {"first paint", L"", {299, 195, 379, 225}, nullptr},
      {"repeated paint", L"", {299, 195, 379, 225}, nullptr},
      {"text", L"text=\"42%\"", {299, 195, 379, 225}, nullptr},
      {"colour", L"textcolor=\"ff2060c0\"", {299, 195, 379, 225}, nullptr},
      {"alignment", L"align=\"center\"", {299, 195, 379, 225}, nullptr},
      {"vertical alignment", L"valign=\"bottom\"", {299, 195, 379, 225}, nullptr},
      {"rectangle and gradient length", L"textcolor1=\"ff00a000\"", {20, 20, 180, 90}, nullptr},
      {"gradient angle", L"gradientangle=\"40\"", {20, 20, 180, 90}, nullptr},
      {"font registered again", L"", {20, 20, 180, 90}, L"Courier New"},
      {"stroke and shadow",
       L"enabledstroke=\"true\" strokecolor=\"ff101010\" enabledshadow=\"true\" textshadowcolora=\"80ff0000\" "
       L"shadowoffset=\"2,-45\"",
       {20, 20, 180, 90},
       nullptr},
      {"stroke colour", L"strokecolor=\"ff0000ff\"", {20, 20, 180, 90}, nullptr},
      {"shadow colours", L"textshadowcolora=\"ff00ffff\" textshadowcolorb=\"ff000080\"", {20, 20, 180, 90}, nullptr},
  };
  std::vector<const wchar_t*> applied = {
      L"text=\"100%\" enabledeffect=\"true\" align=\"right\" textcolor=\"fff0543f\" font=\"0\""};
  CLabelUI* kept = Label(applied[0], steps[0].rect);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.fontFace != nullptr) {
      ASSERT_NE(nullptr, window.host.AddFont(0, step.fontFace, 24, false, false, false, false));
    }
    kept->ApplyAttributeList(step.attributes);
    applied.push_back(step.attributes);
    kept->SetItemRect(step.rect, false);
    PixelCanvas& keptCanvas = Canvas(step.name, 400, 240, 0xFFFFFFFF);
    kept->Paint(keptCanvas.Dc(), kWhole, nullptr);

    // Placed first: the shadow offset is taken from the rectangle the label has when it is set.
    CLabelUI* fresh = Make<CLabelUI>();
    fresh->AttachHost(&window.host, nullptr, false);
    fresh->SetItemRect(step.rect, false);
    for (const wchar_t* attributes : applied) fresh->ApplyAttributeList(attributes);
    PixelCanvas& freshCanvas = Canvas((std::string("new label, ") + step.name).c_str(), 400, 240, 0xFFFFFFFF);
    fresh->Paint(freshCanvas.Dc(), kWhole, nullptr);
    fresh->DeleteSelf();

    ASSERT_GT(freshCanvas.CountNot(RECT{0, 0, 400, 240}, 0xFFFFFFFF), 20) << "nothing drawn";
    EXPECT_TRUE(keptCanvas.SameAs(freshCanvas));
  }
}

TEST_F(LabelPaint, EffectStrokeAndShadowAddPixelsAroundTheText) {
  PixelCanvas& plain = Canvas("plain", 200, 60, 0xFFFFFFFF);
  Label(L"text=\"Quorvex\" enabledeffect=\"true\" textcolor=\"ff000000\" font=\"0\"", RECT{0, 0, 200, 60});
  label->Paint(plain.Dc(), kWhole, nullptr);
  const int plainInk = plain.CountNot(RECT{0, 0, 200, 60}, 0xFFFFFFFF);
  ASSERT_GT(plainInk, 20);

  PixelCanvas& outlined = Canvas("outlined", 200, 60, 0xFFFFFFFF);
  label->ApplyAttributeList(L"enabledstroke=\"true\" strokecolor=\"ffff0000\" enabledshadow=\"true\" "
                            L"shadowoffset=\"3,-45\" enabledluminous=\"true\"");
  label->Paint(outlined.Dc(), kWhole, nullptr);
  EXPECT_GT(outlined.CountNot(RECT{0, 0, 200, 60}, 0xFFFFFFFF), plainInk);
}

}  // namespace

// ---- The effect text's GDI+ font and GDI+'s lifetime

namespace {

using namespace Gdiplus::DllExports;

// "微软雅黑" (Microsoft YaHei), the face the Chinese interface names: outside the ANSI code page
// of an English system.
const wchar_t kChineseFace[] = L"\u5fae\u8f6f\u96c5\u9ed1";

void PutBigEndian16(std::vector<BYTE>& out, size_t at, unsigned value) {
  out[at] = static_cast<BYTE>(value >> 8);
  out[at + 1] = static_cast<BYTE>(value);
}
void PutBigEndian32(std::vector<BYTE>& out, size_t at, unsigned long value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<BYTE>(value >> (24 - 8 * i));
}
unsigned long BigEndian32(const std::vector<BYTE>& in, size_t at) {
  return (static_cast<unsigned long>(in[at]) << 24) | (in[at + 1] << 16) | (in[at + 2] << 8) | in[at + 3];
}

// The file of an installed TrueType face with a new naming table whose family is `family` (in
// the English-language records, as a font made for every language names itself), so that a face
// of that name exists whatever the system has. Empty when the face's file cannot be read.
std::vector<BYTE> InstalledFontRenamed(const wchar_t* installedFace, const std::wstring& family) {
  std::vector<BYTE> font;
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT handle = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0,
                             0, installedFace);
  HGDIOBJ old = SelectObject(dc, handle);
  const DWORD size = GetFontData(dc, 0, 0, nullptr, 0);
  if (size != GDI_ERROR && size > 12) {
    font.resize(size);
    if (GetFontData(dc, 0, 0, font.data(), size) != size) font.clear();
  }
  SelectObject(dc, old);
  DeleteObject(handle);
  DeleteDC(dc);
  if (font.empty()) return font;

  const std::wstring texts[] = {family, L"Regular", family, family, L"QuorvexTestFace"};
  const unsigned ids[] = {1, 2, 3, 4, 6};  // family, subfamily, unique, full and PostScript name
  const size_t count = 5;
  std::vector<BYTE> table(6 + 12 * count);
  PutBigEndian16(table, 0, 0);
  PutBigEndian16(table, 2, count);
  PutBigEndian16(table, 4, static_cast<unsigned>(table.size()));
  size_t stringBytes = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t record = 6 + 12 * i;
    PutBigEndian16(table, record, 3);          // Windows
    PutBigEndian16(table, record + 2, 1);      // Unicode BMP
    PutBigEndian16(table, record + 4, 0x409);  // English (United States)
    PutBigEndian16(table, record + 6, ids[i]);
    PutBigEndian16(table, record + 8, static_cast<unsigned>(texts[i].size() * 2));
    PutBigEndian16(table, record + 10, static_cast<unsigned>(stringBytes));
    stringBytes += texts[i].size() * 2;
  }
  for (size_t i = 0; i < count; ++i) {
    for (wchar_t c : texts[i]) {
      table.push_back(static_cast<BYTE>(c >> 8));
      table.push_back(static_cast<BYTE>(c));
    }
  }
  // Appended on a four-byte boundary; the directory's entry for "name" points at it.
  while (font.size() % 4 != 0) font.push_back(0);
  const size_t at = font.size();
  font.insert(font.end(), table.begin(), table.end());
  const unsigned tables = (font[4] << 8) | font[5];
  for (unsigned i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * i;
    if (BigEndian32(font, entry) == 0x6E616D65) {  // "name"
      PutBigEndian32(font, entry + 8, static_cast<unsigned long>(at));
      PutBigEndian32(font, entry + 12, static_cast<unsigned long>(table.size()));
      return font;
    }
  }
  return std::vector<BYTE>();
}

// A renamed face installed for this process only, from a file in the prefix.
class PrivateFont {
public:
  PrivateFont(const wchar_t* installedFace, const std::wstring& family) {
    const std::vector<BYTE> bytes = InstalledFontRenamed(installedFace, family);
    CreateDirectoryW(L"C:\\qv-label-fonts", nullptr);
    HANDLE file = CreateFileW(m_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    const bool saved = !bytes.empty() && file != INVALID_HANDLE_VALUE &&
                       ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    m_added = saved && AddFontResourceExW(m_path, FR_PRIVATE, nullptr) > 0;
  }
  ~PrivateFont() {
    if (m_added) RemoveFontResourceExW(m_path, FR_PRIVATE, nullptr);
    DeleteFileW(m_path);
    RemoveDirectoryW(L"C:\\qv-label-fonts");
  }
  PrivateFont(const PrivateFont&) = delete;
  PrivateFont& operator=(const PrivateFont&) = delete;
  bool Added() const { return m_added; }

private:
  const wchar_t* m_path = L"C:\\qv-label-fonts\\renamed.ttf";
  bool m_added = false;
};

// GDI+ lists the system's faces once, when it first looks one up, and keeps the list for the
// process: the renamed face is put there before any test runs, as an installed font would be.
class ChineseFaceEnvironment : public ::testing::Environment {
public:
  void SetUp() override { s_face = new PrivateFont(L"DejaVu Serif", kChineseFace); }
  void TearDown() override {
    delete s_face;
    s_face = nullptr;
  }
  static bool Added() { return s_face != nullptr && s_face->Added(); }

private:
  static PrivateFont* s_face;  // owned, from SetUp to TearDown
};
PrivateFont* ChineseFaceEnvironment::s_face = nullptr;
::testing::Environment* const g_chineseFace = ::testing::AddGlobalTestEnvironment(new ChineseFaceEnvironment);

std::wstring GdiplusFamilyName(void* font) {
  Gdiplus::GpFontFamily* family = nullptr;
  wchar_t name[LF_FACESIZE] = {};
  if (font == nullptr || GdipGetFamily(static_cast<Gdiplus::GpFont*>(font), &family) != Gdiplus::Ok) return L"";
  GdipGetFamilyName(family, name, LANG_NEUTRAL);
  GdipDeleteFontFamily(family);
  return name;
}

std::string Utf8(const std::wstring& text) {
  char buffer[256] = {};
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
  return buffer;
}

}  // namespace

// The Chinese interface's face on a system whose ANSI code page cannot write its name: the
// effect text's GDI+ font is that face (an ANSI record would name "????", and GDI+ would take
// whatever face stands in for an unknown one).
TEST_F(LabelPaint, EffectTextKeepsAFaceNamedOutsideTheCodePage) {
  ASSERT_TRUE(ChineseFaceEnvironment::Added()) << "no TrueType face to rename";
  ASSERT_NE(nullptr, window.host.AddFont(0, kChineseFace, 24, false, false, false, false));
  ASSERT_NE(nullptr, window.host.AddFont(1, L"DejaVu Serif", 24, false, false, false, false));
  HDC dc = window.host.PaintDC();
  {
    wchar_t gdiFace[LF_FACESIZE] = {};
    HGDIOBJ old = SelectObject(dc, window.host.FindFont(0));
    GetTextFaceW(dc, LF_FACESIZE, gdiFace);
    SelectObject(dc, old);
    ASSERT_EQ(std::wstring(kChineseFace), gdiFace) << "the system does not know the face: " << Utf8(gdiFace);
  }
  CEffectTextCache cache;
  EXPECT_EQ(Utf8(kChineseFace), Utf8(GdiplusFamilyName(cache.Font(dc, &window.host, 0))));

  // Drawn: the same pixels as the face it was made from, under its own name.
  PixelCanvas& named = Canvas("named face", 200, 60, 0xFFFFFFFF);
  Label(L"text=\"Quorvex 100%\" enabledeffect=\"true\" textcolor=\"ff000000\" font=\"0\"", RECT{0, 0, 200, 60});
  label->Paint(named.Dc(), kWhole, nullptr);
  label->DeleteSelf();
  PixelCanvas& original = Canvas("original face", 200, 60, 0xFFFFFFFF);
  Label(L"text=\"Quorvex 100%\" enabledeffect=\"true\" textcolor=\"ff000000\" font=\"1\"", RECT{0, 0, 200, 60});
  label->Paint(original.Dc(), kWhole, nullptr);
  ASSERT_GT(original.CountNot(RECT{0, 0, 200, 60}, 0xFFFFFFFF), 20) << "nothing drawn";
  EXPECT_TRUE(named.SameAs(original));
  label->DeleteSelf();
  label = nullptr;
}

// GDI+ counts its start-ups: the host's ends with the host, while objects kept by a control that
// outlives it stay valid until the control frees them.
TEST(EffectTextCache, KeepsGdiplusStartedWhileItHoldsObjects) {
  CEffectTextCache cache;
  EXPECT_FALSE(cache.KeepsGdiplusStarted());
  {
    HostWindow window{200, 100};
    window.host.AddFont(0, L"DejaVu Sans", 20, false, false, false, false);
    ASSERT_NE(nullptr, cache.Font(window.host.PaintDC(), &window.host, 0));
    ASSERT_NE(nullptr, cache.Format(DT_SINGLELINE));
    ASSERT_NE(nullptr, cache.Gradient(CEffectTextCache::TextBrush, 0, 20, 0xFF000000, 0xFFFFFFFF));
    EXPECT_TRUE(cache.KeepsGdiplusStarted());
  }
  // The host and its GDI+ start-up are gone; the cache's objects are not.
  EXPECT_TRUE(cache.KeepsGdiplusStarted());
  cache.Release();
  EXPECT_FALSE(cache.KeepsGdiplusStarted());
}
