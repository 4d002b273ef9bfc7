/*
 * Tests how a control and a container take their attributes, one name and value through
 * SetAttribute or a quoted list through ApplyAttributeList. Two tables drive parameterized suites:
 * each AttributeCase sets one attribute on a counted control made by Make and runs its check
 * lambda on it, and each ListCase applies a list to a stack control and reads back fixed width,
 * height and one custom attribute. Plain tests cover a fresh control's defaults, the bounds on
 * float anchors, max below min, custom attribute bookkeeping and the attributes only a container
 * knows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/window/ControlUI.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// One row of the single-attribute table; scenario also becomes the gtest parameter name, so it has
// to be unique in the table and made only of letters, digits and underscores.
struct AttributeCase {
  const char* scenario;
  const wchar_t* name;
  const wchar_t* value;
  // Runs after SetAttribute and reports through EXPECT macros, so a failing row is named by its
  // scenario and the other rows still run.
  std::function<void(CControlUI&)> check;
};

// Lets gtest print a failing parameter as its scenario rather than as the raw bytes of the struct.
void PrintTo(const AttributeCase& c, std::ostream* os) {
  *os << c.scenario;
}

// A null getter result becomes the text "(null)", so a missing value shows up as a readable
// mismatch instead of building a wstring from a null pointer.
bool SameText(const wchar_t* expected, const wchar_t* actual) {
  return std::wstring(expected) == std::wstring(actual != nullptr ? actual : L"(null)");
}

// Every row starts from a fresh control, so each check sees only the one attribute it set on top
// of the defaults.
const AttributeCase kAttributes[] = {
    {"Pos", L"pos", L"10,20,110,70",
     [](CControlUI& c) {
       EXPECT_EQ(10, c.FixedOffset().cx);
       EXPECT_EQ(20, c.FixedOffset().cy);
       // Width is right minus left and height is bottom minus top: 110 - 10 = 100 and 70 - 20 =
       // 50.
       EXPECT_EQ(100, c.FixedWidth());
       EXPECT_EQ(50, c.FixedHeight());
     }},
    {"PosWithInvertedCornersKeepsSizes", L"pos", L"10,20,5,10",
     [](CControlUI& c) {
       // With corners "10,20,5,10" the offset still comes from the first corner, while 5 - 10 and
       // 10 - 20 give negative sizes.
       EXPECT_EQ(10, c.FixedOffset().cx);
       EXPECT_EQ(0, c.FixedWidth());  // negative sizes are dropped
       EXPECT_EQ(0, c.FixedHeight());
     }},
    {"PaddingThreeNumbers", L"padding", L"2,0,2", [](CControlUI& c) { EXPECT_EQ(CUIRect(2, 0, 2, 0), c.Padding()); }},
    {"PaddingTwoNumbers", L"padding", L"138,10", [](CControlUI& c) { EXPECT_EQ(CUIRect(138, 10, 0, 0), c.Padding()); }},
    {"PaddingGarbageAfterNumber", L"padding", L"7px", [](CControlUI& c) { EXPECT_EQ(CUIRect(7, 0, 0, 0), c.Padding()); }},
    {"BkColor", L"bkcolor", L"ffffffff", [](CControlUI& c) { EXPECT_EQ(0xFFFFFFFFu, c.BackgroundColor()); }},
    {"BkColor1", L"bkcolor1", L"#80000000", [](CControlUI& c) { EXPECT_EQ(0x80000000u, c.BackgroundColor()); }},
    {"BkColorSkipsBlanksThenHash", L"bkcolor", L" #ff102030",
     [](CControlUI& c) { EXPECT_EQ(0xFF102030u, c.BackgroundColor()); }},
    {"BkColorWithPrefix", L"bkcolor", L"0xff00ff00", [](CControlUI& c) { EXPECT_EQ(0xFF00FF00u, c.BackgroundColor()); }},
    {"BkColorNotHexIsNoColour", L"bkcolor", L"red", [](CControlUI& c) { EXPECT_EQ(0u, c.BackgroundColor()); }},
    {"BkColorStopsAtNonHex", L"bkcolor", L"ff12zz", [](CControlUI& c) { EXPECT_EQ(0xFF12u, c.BackgroundColor()); }},
    {"BkColor2", L"bkcolor2", L"ff00ff00", [](CControlUI& c) { EXPECT_EQ(0xFF00FF00u, c.BackgroundColor2()); }},
    {"BkColor3", L"bkcolor3", L"#ff0000ff", [](CControlUI& c) { EXPECT_EQ(0xFF0000FFu, c.BackgroundColor3()); }},
    {"BorderColor", L"bordercolor", L"#ff112233", [](CControlUI& c) { EXPECT_EQ(0xFF112233u, c.BorderColor()); }},
    {"BorderColorDoesNotSkipBlanks", L"bordercolor", L" #ff112233",
     [](CControlUI& c) { EXPECT_EQ(0u, c.BorderColor()); }},
    {"BorderColorNegativeIsNoColour", L"bordercolor", L"-1", [](CControlUI& c) { EXPECT_EQ(0u, c.BorderColor()); }},
    {"FocusBorderColor", L"focusbordercolor", L"ff445566",
     [](CControlUI& c) { EXPECT_EQ(0xFF445566u, c.FocusBorderColor()); }},
    {"ColorHsl", L"colorhsl", L"true", [](CControlUI& c) { EXPECT_TRUE(c.IsColorHsl()); }},
    {"BorderSizeOne", L"bordersize", L"2", [](CControlUI& c) { EXPECT_EQ(CUIRect(2, 2, 2, 2), c.BorderSize()); }},
    {"BorderSizeFour", L"bordersize", L"1,2,3,4", [](CControlUI& c) { EXPECT_EQ(CUIRect(1, 2, 3, 4), c.BorderSize()); }},
    {"BorderSizeTwoWithComma", L"bordersize", L"1,2", [](CControlUI& c) { EXPECT_EQ(CUIRect(1, 2, 0, 0), c.BorderSize()); }},
    {"BorderStyle", L"borderstyle", L"2", [](CControlUI& c) { EXPECT_EQ(2, c.BorderStyle()); }},
    {"BorderRound", L"borderround", L"4,6",
     [](CControlUI& c) {
       // Two numbers fill cx then cy.
       EXPECT_EQ(4, c.BorderRound().cx);
       EXPECT_EQ(6, c.BorderRound().cy);
     }},
    {"BorderRoundOneNumber", L"borderround", L"4",
     [](CControlUI& c) {
       // With one number only cx is set; cy keeps its 0.
       EXPECT_EQ(4, c.BorderRound().cx);
       EXPECT_EQ(0, c.BorderRound().cy);
     }},
    {"BkImage", L"bkimage", L"img/logo4.png", [](CControlUI& c) { EXPECT_TRUE(SameText(L"img/logo4.png", c.BackgroundImage())); }},
    {"ForeImage", L"foreimage", L"file='a.png' fade='128'",
     [](CControlUI& c) { EXPECT_TRUE(SameText(L"file='a.png' fade='128'", c.ForegroundImage())); }},
    {"Width", L"width", L"46", [](CControlUI& c) { EXPECT_EQ(46, c.FixedWidth()); }},
    {"WidthNegativeIgnored", L"width", L"-5", [](CControlUI& c) { EXPECT_EQ(0, c.FixedWidth()); }},
    {"WidthNoDigits", L"width", L"abc", [](CControlUI& c) { EXPECT_EQ(0, c.FixedWidth()); }},
    {"WidthLeadingBlanks", L"width", L"  12x", [](CControlUI& c) { EXPECT_EQ(12, c.FixedWidth()); }},
    {"Height", L"height", L"32", [](CControlUI& c) { EXPECT_EQ(32, c.FixedHeight()); }},
    {"MinWidth", L"minwidth", L"20", [](CControlUI& c) { EXPECT_EQ(20, c.MinWidth()); }},
    {"MinHeightNegativeIgnored", L"minheight", L"-20", [](CControlUI& c) { EXPECT_EQ(0, c.MinHeight()); }},
    {"MaxWidth", L"maxwidth", L"60", [](CControlUI& c) { EXPECT_EQ(60, c.MaxWidth()); }},
    {"MaxHeight", L"maxheight", L"70", [](CControlUI& c) { EXPECT_EQ(70, c.MaxHeight()); }},
    {"Name", L"name", L"close_btn", [](CControlUI& c) { EXPECT_TRUE(SameText(L"close_btn", c.GetName())); }},
    {"Text", L"text", L"0%", [](CControlUI& c) { EXPECT_TRUE(SameText(L"0%", c.GetText())); }},
    {"ToolTipLineBreaks", L"tooltip", L"one<n>two<n>", [](CControlUI& c) { EXPECT_TRUE(SameText(L"one\r\ntwo\r\n", c.ToolTip())); }},
    {"UserData", L"userdata", L"free text", [](CControlUI& c) { EXPECT_TRUE(SameText(L"free text", c.UserData())); }},
    {"Tag", L"tag", L"1234", [](CControlUI& c) { EXPECT_EQ(1234u, c.Tag()); }},
    {"EnabledFalse", L"enabled", L"false", [](CControlUI& c) { EXPECT_FALSE(c.IsEnabled()); }},
    {"EnabledOnlyLowerTrue", L"enabled", L"True", [](CControlUI& c) { EXPECT_FALSE(c.IsEnabled()); }},
    {"Mouse", L"mouse", L"false", [](CControlUI& c) { EXPECT_FALSE(c.IsMouseEnabled()); }},
    {"Keyboard", L"keyboard", L"false", [](CControlUI& c) { EXPECT_FALSE(c.IsKeyboardEnabled()); }},
    {"VisibleCapitalTrueHides", L"visible", L"TRUE", [](CControlUI& c) { EXPECT_FALSE(c.IsVisible()); }},
    {"FloatBool", L"float", L"true", [](CControlUI& c) { EXPECT_TRUE(c.IsFloat()); }},
    {"FloatAnchors", L"float", L"0.5,0.25,1,0.75",
     [](CControlUI& c) {
       // Four comma-separated numbers both turn floating on and set the anchors in the order left,
       // top, right, bottom.
       EXPECT_TRUE(c.IsFloat());
       const UIFloatAnchors a = c.FloatAnchors();
       EXPECT_DOUBLE_EQ(0.5, a.left);
       EXPECT_DOUBLE_EQ(0.25, a.top);
       EXPECT_DOUBLE_EQ(1.0, a.right);
       EXPECT_DOUBLE_EQ(0.75, a.bottom);
     }},
    {"FloatAnchorsMissingNumbers", L"float", L"0.5,",
     [](CControlUI& c) {
       // "0.5," sets only left; the numbers that are missing read as 0, and the control still
       // floats.
       EXPECT_TRUE(c.IsFloat());
       EXPECT_DOUBLE_EQ(0.5, c.FloatAnchors().left);
       EXPECT_DOUBLE_EQ(0.0, c.FloatAnchors().bottom);
     }},
    {"Shortcut", L"shortcut", L"xyz", [](CControlUI& c) { EXPECT_EQ(L'x', c.Shortcut()); }},
    {"Menu", L"menu", L"true", [](CControlUI& c) { EXPECT_TRUE(c.IsContextMenuUsed()); }},
    {"VirtualWnd", L"virtualwnd", L"page1", [](CControlUI& c) { EXPECT_TRUE(SameText(L"page1", c.VirtualWindow())); }},
    {"AutoCalcWidthIgnoresCase", L"AutoCalWidth", L"TRUE", [](CControlUI& c) { EXPECT_TRUE(c.IsAutoCalcWidth()); }},
    {"AutoCalcHeight", L"autocalheight", L"true", [](CControlUI& c) { EXPECT_TRUE(c.IsAutoCalcHeight()); }},
    {"NamesAreCaseSensitive", L"Width", L"46",
     [](CControlUI& c) {
       // "Width" with a capital is not the width attribute, so it is stored as a custom attribute
       // under its own spelling; the AutoCalWidth row above matches regardless of case.
       EXPECT_EQ(0, c.FixedWidth());
       EXPECT_TRUE(SameText(L"46", c.GetCustomAttribute(L"Width")));
     }},
    {"UnknownBecomesCustom", L"textcolor", L"fff0543f",
     [](CControlUI& c) { EXPECT_TRUE(SameText(L"fff0543f", c.GetCustomAttribute(L"textcolor"))); }},
    {"EmptyUnknownValueIsNotStored", L"textcolor", L"",
     [](CControlUI& c) { EXPECT_EQ(nullptr, c.GetCustomAttribute(L"textcolor")); }},
};

// The fixture holds no state; each TEST_P instance gets its row through GetParam.
class ControlAttributes : public ::testing::TestWithParam<AttributeCase> {};

// The control never joins a tree, so every value is read back from the control itself.
TEST_P(ControlAttributes, AppliesOnAControlWithoutHost) {
  const AttributeCase& c = GetParam();
  CControlUI* control = Make<CControlUI>();
  control->SetAttribute(c.name, c.value);
  c.check(*control);
  // Make allocated the control with new, so it is released here; a failed EXPECT does not return
  // early, so this line always runs.
  control->DeleteSelf();
}

// The last argument names each instance by its scenario, as in
// Table/ControlAttributes.AppliesOnAControlWithoutHost/Pos.
INSTANTIATE_TEST_SUITE_P(Table, ControlAttributes, ::testing::ValuesIn(kAttributes),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.scenario; });

// A plain stack control, not counted; FindInterface answers its own class name "Control" with the
// control itself and a container interface with null.
TEST(ControlAttributes, DefaultsMatchAFreshControl) {
  CControlUI control;
  EXPECT_EQ(9999, control.MaxWidth());
  EXPECT_EQ(9999, control.MaxHeight());
  EXPECT_EQ(300, control.ToolTipWidth());
  EXPECT_TRUE(control.IsVisible());
  EXPECT_TRUE(control.IsEnabled());
  EXPECT_TRUE(control.IsMouseEnabled());
  EXPECT_TRUE(control.IsKeyboardEnabled());
  EXPECT_FALSE(control.IsFocused());
  EXPECT_FALSE(control.IsFloat());
  EXPECT_TRUE(control.IsLayoutPending());
  EXPECT_EQ(nullptr, control.Host());
  EXPECT_EQ(CUIRect(), control.RelativeRect());
  EXPECT_TRUE(SameText(L"Control", control.ControlClass()));
  EXPECT_EQ(&control, control.FindInterface(L"Control"));
  EXPECT_EQ(nullptr, control.FindInterface(L"IContainer"));
}

// Anchor fractions are multiplied by the parent's size and truncated to coordinates: a set with
// a fraction that is not a number, infinite or too large for that is ignored whole.
TEST(ControlAttributes, FloatAnchorsAreModerateNumbersOrIgnored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // taken tells whether the second SetFloatAnchors replaces the anchors. The cases accept a
  // magnitude of 1000 and reject 1000.5, 1e300, NaN and both infinities.
  struct Case {
    double l, t, r, b;
    bool taken;
  } cases[] = {
      {0.5, 0.25, 1, 0.75, true}, {-1000, 1000, 0, 0, true}, {nan, 0, 0, 0, false},     {0, inf, 0, 0, false},
      {0, 0, -inf, 0, false},     {0, 0, 0, 1000.5, false},  {0, 1e300, 0, 0, false},
  };
  // The anchors are set to known values first, so a rejected set shows up as these four values
  // still being in place.
  const UIFloatAnchors before = {0.1, 0.2, 0.3, 0.4};
  for (const Case& c : cases) {
    // All cases run in one test, so the trace labels each failure with its four numbers.
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    CControlUI control;
    control.SetFloatAnchors(before.left, before.top, before.right, before.bottom);
    control.SetFloatAnchors(c.l, c.t, c.r, c.b);
    const UIFloatAnchors expected = c.taken ? UIFloatAnchors{c.l, c.t, c.r, c.b} : before;
    const UIFloatAnchors a = control.FloatAnchors();
    EXPECT_DOUBLE_EQ(expected.left, a.left);
    EXPECT_DOUBLE_EQ(expected.top, a.top);
    EXPECT_DOUBLE_EQ(expected.right, a.right);
    EXPECT_DOUBLE_EQ(expected.bottom, a.bottom);
  }
  // The attribute: the control floats, its anchors stay.
  for (const wchar_t* value : {L"0.5,1e400,1,0.75", L"0.5,0,nan,0", L"0,0,0,5e3"}) {
    CControlUI control;
    control.SetFloatAnchors(before.left, before.top, before.right, before.bottom);
    control.SetAttribute(L"float", value);
    EXPECT_TRUE(control.IsFloat());
    // The value is printed as a wide string, so the failure names the list that caused it.
    EXPECT_DOUBLE_EQ(before.top, control.FloatAnchors().top) << testing::PrintToString(std::wstring(value));
    EXPECT_DOUBLE_EQ(before.right, control.FloatAnchors().right) << testing::PrintToString(std::wstring(value));
  }
}

// A max set below its min reads back as the min: maxwidth 100 under minwidth 200 gives 200, and
// maxheight 10 under minheight 50 gives 50.
TEST(ControlAttributes, MaxBelowMinReportsMin) {
  CControlUI control;
  control.ApplyAttributeList(L"minwidth=\"200\" maxwidth=\"100\" minheight=\"50\" maxheight=\"10\"");
  EXPECT_EQ(200, control.MaxWidth());
  EXPECT_EQ(50, control.MaxHeight());
}

// Setting a custom name a second time keeps the first value; only after RemoveCustomAttribute can
// the name take a new one. A second remove and the empty name both return false, and the empty
// name finds nothing.
TEST(ControlAttributes, FirstCustomDefinitionWins) {
  CControlUI control;
  control.SetAttribute(L"sound", L"first");
  control.SetAttribute(L"sound", L"second");
  EXPECT_TRUE(SameText(L"first", control.GetCustomAttribute(L"sound")));
  EXPECT_TRUE(control.RemoveCustomAttribute(L"sound"));
  EXPECT_FALSE(control.RemoveCustomAttribute(L"sound"));
  EXPECT_FALSE(control.RemoveCustomAttribute(L""));
  EXPECT_EQ(nullptr, control.GetCustomAttribute(L""));
  control.SetAttribute(L"sound", L"third");
  EXPECT_TRUE(SameText(L"third", control.GetCustomAttribute(L"sound")));
  control.RemoveAllCustomAttributes();
  EXPECT_EQ(nullptr, control.GetCustomAttribute(L"sound"));
}

// One row of the list table; 0 in width or height means that pair was never applied.
struct ListCase {
  const char* scenario;
  const wchar_t* list;
  int width;        // expected FixedWidth
  int height;       // expected FixedHeight
  const wchar_t* customName;  // a custom attribute expected, or null
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.scenario;
}

// Pairs apply left to right until the first malformed one, and nothing after it applies. In "width
// =\"46\"" the name is "width " with its space, so width stays 0 and becomes custom while height
// still applies; with two spaces, the second space starts the next name, " height".
const ListCase kLists[] = {
    {"TwoPairs", L"width=\"46\" height=\"32\"", 46, 32, nullptr},
    {"EmptyList", L"", 0, 0, nullptr},
    {"TwoSpacesMakeANameWithASpace", L"width=\"46\"  height=\"32\"", 46, 0, L" height"},
    {"CommaInsteadOfSpaceStops", L"width=\"46\",height=\"32\"", 46, 0, nullptr},
    {"SpaceBeforeEqualsIsPartOfTheName", L"width =\"46\" height=\"32\"", 0, 32, L"width "},
    {"MissingQuoteStops", L"width=46 height=\"32\"", 0, 0, nullptr},
    {"UnterminatedValueStops", L"width=\"46\" height=\"32", 46, 0, nullptr},
    {"NameWithoutEqualsStops", L"width=\"46\" height", 46, 0, nullptr},
    {"TrailingSpaceIsFine", L"width=\"46\" ", 46, 0, nullptr},
    {"ValueWithEqualsAndApostrophes", L"bkimage=\"file='a=b.png'\" width=\"3\"", 3, 0, nullptr},
};

class AttributeLists : public ::testing::TestWithParam<ListCase> {};

// Only the presence of the expected custom attribute is checked, not its value.
TEST_P(AttributeLists, AppliesPairsUntilTheFirstMalformedOne) {
  const ListCase& c = GetParam();
  CControlUI control;
  control.ApplyAttributeList(c.list);
  EXPECT_EQ(c.width, control.FixedWidth());
  EXPECT_EQ(c.height, control.FixedHeight());
  if (c.customName != nullptr) {
    EXPECT_NE(nullptr, control.GetCustomAttribute(c.customName));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeLists, ::testing::ValuesIn(kLists),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.scenario; });

// The double quotes alone end the value, so the '=', commas, spaces and apostrophes inside it
// reach the image text unchanged.
TEST(AttributeLists, ValueKeepsItsInnerCharacters) {
  CControlUI control;
  control.ApplyAttributeList(L"bkimage=\"file='a=b.png' corner='4,4,4,4'\"");
  EXPECT_TRUE(SameText(L"file='a=b.png' corner='4,4,4,4'", control.BackgroundImage()));
}

// Alignment words map to flags: center and middle give 1, right gives 2, vcenter gives 4 and
// bottom gives 8.
TEST(ContainerAttributes, ChildAlignWordsAndChildPadding) {
  CContainerUI container;
  container.SetAttribute(L"childalign", L"center");
  EXPECT_EQ(1u, container.ChildAlign());
  container.SetAttribute(L"childalign", L"middle");
  EXPECT_EQ(1u, container.ChildAlign());
  container.SetAttribute(L"childalign", L"right");
  EXPECT_EQ(2u, container.ChildAlign());
  container.SetAttribute(L"childvalign", L"vcenter");
  EXPECT_EQ(4u, container.ChildVAlign());
  container.SetAttribute(L"childvalign", L"bottom");
  EXPECT_EQ(8u, container.ChildVAlign());
  // "Top" with a capital is not recognised, so the vertical alignment keeps the 8 set by bottom.
  container.SetAttribute(L"childvalign", L"Top");
  EXPECT_EQ(8u, container.ChildVAlign());
  // A negative child padding is ignored and the padding stays at its 0 default; the later 6 is
  // taken.
  container.SetAttribute(L"childpadding", L"-3");
  EXPECT_EQ(0, container.ChildPadding());
  container.SetAttribute(L"childpadding", L"6");
  EXPECT_EQ(6, container.ChildPadding());
  // Three numbers fill left, top and right; bottom stays 0.
  container.SetAttribute(L"inset", L"1,2,3");
  EXPECT_EQ(CUIRect(1, 2, 3, 0), container.Inset());
  container.SetAttribute(L"mousechild", L"false");
  EXPECT_FALSE(container.IsMouseChildEnabled());
  // Base attributes still reach the control.
  container.SetAttribute(L"width", L"12");
  EXPECT_EQ(12, container.FixedWidth());
  // No scroll bar control exists in this program: asking for bars creates none.
  container.SetAttribute(L"vscrollbar", L"true");
  EXPECT_EQ(nullptr, container.VerticalScrollBar());
  container.SetAttribute(L"vscrollbarstyle", L"width=\"10\"");
  // Setting a style for the bar does not create it either; the horizontal scroll position stays 0.
  EXPECT_EQ(CUISize(0, 0).cx, container.ScrollPos().cx);
}

}  // namespace
