/*
 * Tests how vertical, horizontal and plain containers place their children. The table cases build
 * a layout and its children from attribute strings, attach it without a host, set its bounds and
 * compare each child's rectangle. The axis cases run one set of checks on both box layouts through
 * along/across helpers: class names, the separator attribute, the cursor over the separator band
 * and a preview drag. A hand-built window tree checks exact positions, a growing progress bar and
 * painted pixels. Most tests compare LiveCount before and after to confirm that deleting the root
 * frees every control.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Selects what MakeLayout builds; Plain is a bare container that stacks every child over the same
// client area.
enum class Kind { Vertical, Horizontal, Plain };

// One table row: children and expected pair up by index, and measured is read only for the nullptr
// entries of children.
struct LayoutCase {
  const char* scenario;
  Kind kind;
  const wchar_t* layoutAttributes;
  RECT bounds;
  std::vector<const wchar_t*> children;  // attribute lists; nullptr = a measured control, below
  std::vector<RECT> expected;
  SIZE measured;  // what the measured child reports
};

// Lets gtest print a failing parameter by its scenario name instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.scenario;
}

CContainerUI* MakeLayout(Kind kind) {
  switch (kind) {
    case Kind::Vertical:
      return new Counted<CVerticalLayoutUI>();
    case Kind::Horizontal:
      return new Counted<CHorizontalLayoutUI>();
    // Any kind other than Vertical or Horizontal gets a plain container.
    default:
      return new Counted<CContainerUI>();
  }
}

// Expected rectangles follow from the box arithmetic: two flexible children in 101 each get 101/2
// = 50, and the last takes the remainder up to 101; with childpadding 5, 100 minus the fixed 20
// and 30 and two gaps of 5 leaves 40 for the middle child at 25..65; a flexible child below its
// minwidth keeps the minimum and runs past the client, so 65 + 50 ends at 115; vcenter puts height
// 10 at 10..20 in 30, then shifts it by top minus bottom padding, 4, to 14..24.
const LayoutCase kCases[] = {
    {"TwoFlexibleShare101VerticalLastTakesRemainder", Kind::Vertical, L"", {0, 0, 50, 101}, {L"", L""},
     {{0, 0, 50, 50}, {0, 50, 50, 101}}, {}},
    {"TwoFlexibleShare101HorizontalLastTakesRemainder", Kind::Horizontal, L"", {0, 0, 101, 20}, {L"", L""},
     {{0, 0, 50, 20}, {50, 0, 101, 20}}, {}},
    {"FixedFlexibleFixedWithChildPadding", Kind::Vertical, L"childpadding=\"5\"", {0, 0, 100, 100},
     {L"height=\"20\"", L"", L"height=\"30\""}, {{0, 0, 100, 20}, {0, 25, 100, 65}, {0, 70, 100, 100}}, {}},
    {"NegativeChildPaddingIsZero", Kind::Vertical, L"childpadding=\"-5\"", {0, 0, 100, 100},
     {L"height=\"20\"", L"height=\"30\""}, {{0, 0, 100, 20}, {0, 20, 100, 50}}, {}},
    {"FlexibleBelowMinHeightOverflows", Kind::Vertical, L"", {0, 0, 100, 100},
     {L"minheight=\"70\"", L"minheight=\"70\""}, {{0, 0, 100, 70}, {0, 70, 100, 140}}, {}},
    {"FlexibleAboveMaxHeightLeavesRestToLast", Kind::Vertical, L"", {0, 0, 100, 100},
     {L"maxheight=\"20\"", L""}, {{0, 0, 100, 20}, {0, 20, 100, 100}}, {}},
    {"FlexibleBelowMinWidthOverflowsHorizontal", Kind::Horizontal, L"", {0, 0, 100, 10},
     {L"width=\"30\"", L"", L"minwidth=\"50\""}, {{0, 0, 30, 10}, {30, 0, 65, 10}, {65, 0, 115, 10}}, {}},
    {"MaxWidthLimitsCrossAxis", Kind::Vertical, L"", {0, 0, 100, 100}, {L"height=\"10\" maxwidth=\"60\""},
     {{0, 0, 60, 10}}, {}},
    {"MinWidthRaisesCrossAxisBeyondClient", Kind::Vertical, L"", {0, 0, 100, 100},
     {L"height=\"10\" minwidth=\"150\""}, {{0, 0, 150, 10}}, {}},
    {"PaddingKeptAroundChildren", Kind::Vertical, L"", {0, 0, 100, 100},
     {L"height=\"20\" padding=\"10,5,10,5\"", L"height=\"10\""}, {{10, 5, 90, 25}, {0, 30, 100, 40}}, {}},
    {"PaddingInHorizontal", Kind::Horizontal, L"", {0, 0, 100, 40},
     {L"width=\"20\" padding=\"3,4,5,6\"", L"width=\"10\""}, {{3, 4, 23, 34}, {28, 0, 38, 40}}, {}},
    {"LeftAlignKeepsPadding", Kind::Vertical, L"", {0, 0, 100, 100}, {L"height=\"10\" padding=\"20,0,0,0\""},
     {{20, 0, 100, 10}}, {}},
    {"CentreAlignIgnoresPaddingForPosition", Kind::Vertical, L"childalign=\"center\"", {0, 0, 100, 100},
     {L"height=\"10\" padding=\"20,0,0,0\"", L"height=\"10\" width=\"40\""}, {{10, 0, 90, 10}, {30, 10, 70, 20}}, {}},
    {"RightAlign", Kind::Vertical, L"childalign=\"right\"", {0, 0, 100, 100},
     {L"height=\"10\" width=\"40\" padding=\"0,0,10,0\""}, {{50, 0, 90, 10}}, {}},
    {"UnknownAlignWordLeavesLeft", Kind::Vertical, L"childalign=\"middle\"", {0, 0, 100, 100},
     {L"height=\"10\" width=\"40\""}, {{0, 0, 40, 10}}, {}},
    {"VCentreShiftsByTopMinusBottomPadding", Kind::Horizontal, L"childvalign=\"vcenter\"", {0, 0, 100, 30},
     {L"height=\"10\" padding=\"0,4,0,0\""}, {{0, 14, 100, 24}}, {}},
    {"BottomAlign", Kind::Horizontal, L"childvalign=\"bottom\"", {0, 0, 100, 30},
     {L"width=\"10\" height=\"10\" padding=\"0,0,0,3\""}, {{0, 17, 10, 27}}, {}},
    {"InsetShrinksClientArea", Kind::Vertical, L"inset=\"5,6,7,8\"", {0, 0, 100, 100}, {L""},
     {{5, 6, 93, 92}}, {}},
    {"InsetWithMissingNumbers", Kind::Horizontal, L"inset=\"5,6\"", {0, 0, 100, 100}, {L""},
     {{5, 6, 100, 100}}, {}},
    {"InvisibleChildTakesNoSpace", Kind::Vertical, L"", {0, 0, 100, 100},
     {L"height=\"20\"", L"height=\"30\" visible=\"false\"", L"height=\"20\""}, {{0, 0, 100, 20}, {0, 0, 0, 0}, {0, 20, 100, 40}},
     {}},
    {"AutoWidthInHorizontalUsesMeasuredWidth", Kind::Horizontal, L"", {0, 0, 100, 30}, {nullptr, L""},
     {{0, 0, 37, 30}, {37, 0, 100, 30}}, {37, 12}},
    {"AutoSizeInVerticalUsesMeasuredSize", Kind::Vertical, L"", {0, 0, 100, 100}, {nullptr, L""},
     {{0, 0, 37, 12}, {0, 12, 100, 100}}, {37, 12}},
    {"FloatingChildPlacedByAnchors", Kind::Vertical, L"", {100, 50, 300, 250},
     {L"float=\"0.5,0,0.5,0\" pos=\"-10,10,10,30\"", L"height=\"10\""}, {{190, 60, 210, 80}, {100, 50, 300, 60}}, {}},
    {"PlainContainerStacksChildrenOverClient", Kind::Plain, L"inset=\"5,5,5,5\"", {0, 0, 100, 50},
     {L"maxwidth=\"60\"", L""}, {{5, 5, 65, 45}, {5, 5, 95, 45}}, {}},
    {"InvertedBoundsBecomeEmpty", Kind::Vertical, L"", {10, 10, 5, 20}, {L""}, {{10, 10, 10, 20}}, {}},
};

class BoxLayoutEdgeCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BoxLayoutEdgeCases, PlacesChildren) {
  const LayoutCase& c = GetParam();
  // Snapshot of the live-control count, compared after DeleteSelf to show that the layout and all
  // its children were freed.
  const int before = LiveCount::Value();
  CContainerUI* layout = Configure(MakeLayout(c.kind), c.layoutAttributes);
  std::vector<CControlUI*> children;
  for (const wchar_t* attributes : c.children) {
    // A nullptr entry makes a control that reports c.measured as its size, with autocalwidth on so
    // the layout asks it for its width.
    CControlUI* child = attributes != nullptr ? Make<CControlUI>(attributes)
                                              : Configure(new MeasuredControl(c.measured), L"autocalwidth=\"true\"");
    children.push_back(child);
    ASSERT_TRUE(layout->Add(child));
  }
  // Without a host, children learn their parent when the container is attached.
  layout->AttachHost(nullptr, nullptr, false);
  layout->SetItemRect(c.bounds, false);
  // The layout's own rectangle clamps an inverted right edge to the left one: {10,10,5,20} becomes
  // {10,10,10,20}.
  EXPECT_EQ(CUIRect(c.bounds.left, c.bounds.top, c.bounds.right < c.bounds.left ? c.bounds.left : c.bounds.right,
                    c.bounds.bottom),
            layout->ItemRect());
  // Guards the loop below against a table row whose expected list is shorter than its children.
  ASSERT_EQ(c.expected.size(), children.size());
  for (size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(c.expected[i], children[i]->ItemRect()) << "child " << i;
  }
  layout->DeleteSelf();
  EXPECT_EQ(before, LiveCount::Value());
}

// Names each instance after its scenario, so each string must be a valid gtest name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BoxLayoutEdgeCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.scenario; });

// Setting a floating child's rectangle is expected to record it relative to its anchors, so later
// layouts of the parent recompute the same rectangle instead of resetting it.
TEST(BoxLayout, FloatingChildKeepsItsRectangleOnRelayout) {
  CVerticalLayoutUI* layout = Make<CVerticalLayoutUI>();
  CControlUI* floating = Make<CControlUI>(L"float=\"0.5,0,0.5,0\"");
  ASSERT_TRUE(layout->Add(floating));
  layout->AttachHost(nullptr, nullptr, false);
  layout->SetItemRect(CUIRect(100, 50, 300, 250), false);
  // Relative to the parent's anchor point (100 + 0.5 * 200, 50) = (200, 50), the rectangle
  // 90,10,110,30 is read as offset (-10, 10) and a 20 x 20 size, which places it at 190,60,210,80.
  floating->SetItemRect(CUIRect(90, 10, 110, 30), false);
  EXPECT_EQ(CUIRect(190, 60, 210, 80), floating->ItemRect());
  EXPECT_EQ(-10, floating->FixedOffset().cx);
  EXPECT_EQ(10, floating->FixedOffset().cy);
  EXPECT_EQ(20, floating->FixedWidth());
  EXPECT_EQ(20, floating->FixedHeight());
  // Laying out again with unchanged bounds must not move the child.
  layout->SetItemRect(CUIRect(100, 50, 300, 250), false);
  EXPECT_EQ(CUIRect(190, 60, 210, 80), floating->ItemRect());
  // Anchor products truncate: half of 201 is 100.
  layout->SetItemRect(CUIRect(100, 50, 301, 250), false);
  EXPECT_EQ(CUIRect(190, 60, 210, 80), floating->ItemRect());
  layout->DeleteSelf();
}

// What the two layouts share, written once along the axis: names, the separator attribute, the
// cursor, and a preview drag that changes the fixed size along the axis only. Points and
// rectangles are given as (along the axis, across it).
struct AxisCase {
  const char* scenario;
  bool vertical;
  // Builds the layout of this axis with the given attribute list, or with none when passed
  // nullptr.
  CBoxLayoutUI* (*make)(const wchar_t* attributes);
  const wchar_t* className;
  const wchar_t* otherClassName;
  const wchar_t* paneAttributes;  // separator 4, fixed 50 along, at most 60 across
  const wchar_t* otherSeparator;  // the other layout's separator attribute
  // System cursor id expected over the separator band.
  const wchar_t* cursor;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
  *os << c.scenario;
}

// Each row has the pane's separator, fixed size and maximum on its own axis, and a separator
// attribute of the other axis that the layout must ignore.
const AxisCase kAxisCases[] = {
    {"Vertical", true, [](const wchar_t* a) -> CBoxLayoutUI* { return Make<CVerticalLayoutUI>(a); },
     L"VerticalLayout", L"HorizontalLayout", L"sepheight=\"4\" height=\"50\" maxheight=\"90\" maxwidth=\"60\"",
     L"sepwidth=\"4\"", IDC_SIZENS},
    {"Horizontal", false, [](const wchar_t* a) -> CBoxLayoutUI* { return Make<CHorizontalLayoutUI>(a); },
     L"HorizontalLayout", L"VerticalLayout", L"sepwidth=\"4\" width=\"50\" maxwidth=\"90\" maxheight=\"60\"",
     L"sepheight=\"4\"", IDC_SIZEWE},
};

// A pane inside a root of the same kind, attached to a paint host and laid out in 200 x 200. The
// pane is therefore 50 along its axis, ends its across extent at its 60 maximum, and has its
// separator in the last 4 pixels along.
class BoxLayoutAxes : public ::testing::TestWithParam<AxisCase> {
protected:
  void SetUp() override {
    before = LiveCount::Value();
    host = new CPaintHost();
    root = GetParam().make(nullptr);
    pane = GetParam().make(GetParam().paneAttributes);
    EXPECT_TRUE(root->Add(pane));
    EXPECT_TRUE(host->AttachRoot(root));
    root->SetItemRect(CUIRect(0, 0, 200, 200), false);
  }
  void TearDown() override {
    // Deleting the host must also free the attached root and the pane, which the count check
    // confirms.
    delete host;
    EXPECT_EQ(before, LiveCount::Value());
  }

  // Swaps the coordinates for the vertical layout, where the axis runs along y.
  POINT At(LONG along, LONG across) const {
    return GetParam().vertical ? POINT{across, along} : POINT{along, across};
  }
  // Same mapping for rectangles: the vertical case puts the along coordinates in top and bottom.
  CUIRect Rect(LONG alongLead, LONG alongTrail, LONG acrossLead, LONG acrossTrail) const {
    return GetParam().vertical ? CUIRect(acrossLead, alongLead, acrossTrail, alongTrail)
                               : CUIRect(alongLead, acrossLead, alongTrail, acrossTrail);
  }
  int FixedAlong() const { return GetParam().vertical ? pane->FixedHeight() : pane->FixedWidth(); }
  int FixedAcross() const { return GetParam().vertical ? pane->FixedWidth() : pane->FixedHeight(); }
  // Hands the event straight to the pane's HandleEvent, with no hit testing by the host.
  void Send(int kind, POINT point) {
    UIEvent event = {};
    event.kind = kind;
    event.sender = pane;
    event.mousePoint = point;
    pane->HandleEvent(event);
  }

  int before = 0;
  CPaintHost* host = nullptr;
  CBoxLayoutUI* root = nullptr;
  CBoxLayoutUI* pane = nullptr;
};

TEST_P(BoxLayoutAxes, AnswersToItsOwnNameAndTheContainers) {
  const AxisCase& c = GetParam();
  EXPECT_EQ(std::wstring(c.className), pane->ControlClass());
  EXPECT_EQ(static_cast<void*>(pane), pane->FindInterface(c.className));
  // The other axis's class name must not match, even though both layouts share the box base.
  EXPECT_EQ(nullptr, pane->FindInterface(c.otherClassName));
  EXPECT_EQ(static_cast<void*>(pane), pane->FindInterface(L"Container"));
  // The IContainer lookup returns the interface pointer, which can differ from the object address,
  // so the pointer is cast before comparing.
  EXPECT_EQ(static_cast<IContainerUI*>(pane), pane->FindInterface(L"IContainer"));
  EXPECT_EQ(nullptr, pane->FindInterface(nullptr));
}

TEST_P(BoxLayoutAxes, TakesOnlyItsOwnSeparatorAttribute) {
  EXPECT_EQ(4, pane->SeparatorSize());
  EXPECT_FALSE(pane->IsSeparatorImmediate());
  // A root built with no attributes has no control flags set.
  EXPECT_EQ(0u, root->ControlFlags());
  CBoxLayoutUI* layout = GetParam().make(GetParam().otherSeparator);
  // The other axis's separator attribute leaves the separator size at 0.
  EXPECT_EQ(0, layout->SeparatorSize());
  EXPECT_EQ(0u, layout->ControlFlags());
  layout->ApplyAttributeList(L"sepimm=\"True\"");  // only the exact "true"
  EXPECT_FALSE(layout->IsSeparatorImmediate());
  layout->ApplyAttributeList(L"sepimm=\"true\"");
  EXPECT_TRUE(layout->IsSeparatorImmediate());
  layout->DeleteSelf();
}

TEST_P(BoxLayoutAxes, ShowsTheSizeCursorOverTheBand) {
  // Pane at 0..50 along; its separator band is the last 4 of those, 46..50.
  EXPECT_EQ(Rect(0, 50, 0, 60), pane->ItemRect());
  EXPECT_EQ(Rect(46, 50, 0, 60), pane->SeparatorRect(false));
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  Send(UIEventKind::SetCursor, At(40, 30));  // outside the band: the container's
  EXPECT_EQ(arrow, GetCursor());
  // Point 47 falls inside the band 46..50, so the pane sets the axis's sizing cursor.
  Send(UIEventKind::SetCursor, At(47, 30));
  EXPECT_EQ(LoadCursorW(nullptr, GetParam().cursor), GetCursor());
  // Restores the arrow so the cursor does not carry over into later tests.
  SetCursor(arrow);
}

TEST_P(BoxLayoutAxes, PreviewDragChangesTheFixedSizeAlongTheAxisOnly) {
  // A press inside the band starts a preview drag, and the pane is added to the host's post-paint
  // list, where the preview is drawn.
  Send(UIEventKind::ButtonDown, At(48, 30));
  EXPECT_EQ(1, host->PostPaintCount());
  Send(UIEventKind::MouseMove, At(48, 35));  // across the axis only: no step
  EXPECT_EQ(50, FixedAlong());
  Send(UIEventKind::MouseMove, At(60, 35));
  // Moving from 48 to 60 adds 12 to the fixed size: 50 + 12 = 62.
  EXPECT_EQ(62, FixedAlong());
  EXPECT_EQ(Rect(0, 50, 0, 60), pane->ItemRect());           // waits for the release
  EXPECT_EQ(Rect(58, 62, 0, 60), pane->SeparatorRect(true));  // what the preview shows
  Send(UIEventKind::MouseMove, At(150, 35));  // held at the maximum along the axis, not across
  EXPECT_EQ(90, FixedAlong());
  // The pane sets no fixed size across its axis, and the drag leaves that 0.
  EXPECT_EQ(0, FixedAcross());
  pane->SetSeparatorImmediate(true);  // leaves the post-paint list at once
  EXPECT_EQ(0, host->PostPaintCount());
  // Releasing applies the last fixed size, 90, to the pane's rectangle.
  Send(UIEventKind::ButtonUp, At(150, 35));
  EXPECT_EQ(Rect(0, 90, 0, 60), pane->ItemRect());
  // A fresh layout keeps 90, because the drag changed the stored fixed size and not just the
  // rectangle.
  root->SetItemRect(root->ItemRect(), false);
  EXPECT_EQ(Rect(0, 90, 0, 60), pane->ItemRect());
}

INSTANTIATE_TEST_SUITE_P(Table, BoxLayoutAxes, ::testing::ValuesIn(kAxisCases),
                         [](const ::testing::TestParamInfo<AxisCase>& info) { return info.param.scenario; });

// The uninstaller's window, built by hand as its layout describes it (labels and buttons as plain
// controls), inside the 408 x 238 window whose 4-pixel shadow margin the host keeps free.
class UninstallerTree : public ::testing::Test {
protected:
  void SetUp() override {
    // The root is 400 x 230 and is placed at (4,4) in SetUp; every child position below is
    // measured from that corner.
    root = Make<CVerticalLayoutUI>(L"width=\"400\" height=\"230\" bkcolor=\"ffffffff\"");
    titleRow = Add(root, Make<CHorizontalLayoutUI>(L"height=\"32\""));
    // The only flexible child in the title row, so it gets 400 - 46 = 354 and ends at x 358.
    title = Add(titleRow, Make<CControlUI>(L"name=\"title_lab\" text=\"Quorvex VPN Uninstall Program !\""));
    closeButton = Add(titleRow, Make<CControlUI>(L"name=\"close_btn\" width=\"46\" height=\"32\""));
    // Padding with three numbers: 2 left, 0 top and 2 right, with the missing bottom read as 0;
    // width 400 - 4 puts it at 6..402, one pixel tall at y 36.
    accent = Add(root, Make<CControlUI>(L"height=\"1\" bkcolor=\"fff0543f\" padding=\"2,0,2\""));
    // Two numbers: 138 left and 10 top, so the logo starts at (4+138, 37+10) = (142, 47) and is
    // 124 square.
    logo = Add(root, Make<CControlUI>(L"padding=\"138,10\" width=\"124\" height=\"124\""));
    // Left 25 and top 20 after the logo's bottom at 171 put the row at 29,191; its fixed 350 width
    // ends it at 379.
    barRow = Add(root, Make<CHorizontalLayoutUI>(L"width=\"350\" height=\"4\" padding=\"25,20,0,0\""));
    bar = Add(barRow, Make<CControlUI>(L"name=\"pro_unins_lab\" width=\"1\" height=\"4\" bkcolor=\"fff0543f\""));
    // Flexible, so it takes what the bar leaves: 350 - 1 = 349, from 30 to 379.
    rest = Add(barRow, Make<CControlUI>(L"height=\"4\" bkcolor=\"ffa0a0a0\""));
    statusRow = Add(root, Make<CHorizontalLayoutUI>(L"height=\"30\""));
    // Left padding 25 starts it at 29, its fixed 270 ends it at 299, and its 28 height stays
    // top-aligned in the 30-pixel row, ending at 223.
    status = Add(statusRow, Make<CControlUI>(
                                L"name=\"status_lab\" width=\"270\" height=\"28\" text=\"Uninstalling\" padding=\"25,0,0,0\""));
    percent = Add(statusRow, Make<CControlUI>(L"name=\"unins_percent_lab\" text=\"0%\" width=\"80\" height=\"30\""));
    // Leaves the 4-pixel margin all around the 408 x 238 window.
    root->SetItemRect(CUIRect(4, 4, 404, 234), false);
  }

  void TearDown() override {
    root->DeleteSelf();
    // Expects 0, not a snapshot, so no control may be alive outside this tree.
    EXPECT_EQ(0, LiveCount::Value());
  }

  // Adds and returns the child with its own type, so SetUp can keep typed pointers in one
  // expression.
  template <class T>
  T* Add(CContainerUI* parent, T* child) {
    EXPECT_TRUE(parent->Add(child));
    return child;
  }

  // All rectangles except the bar and the rest, which are the two that widening the bar is allowed
  // to move.
  std::vector<CUIRect> AllRects() const {
    return {titleRow->ItemRect(), title->ItemRect(), closeButton->ItemRect(), accent->ItemRect(),
            logo->ItemRect(),     barRow->ItemRect(), statusRow->ItemRect(),  status->ItemRect(),
            percent->ItemRect()};
  }

  CVerticalLayoutUI* root = nullptr;
  CHorizontalLayoutUI* titleRow = nullptr;
  CControlUI* title = nullptr;
  CControlUI* closeButton = nullptr;
  CControlUI* accent = nullptr;
  CControlUI* logo = nullptr;
  CHorizontalLayoutUI* barRow = nullptr;
  CControlUI* bar = nullptr;
  CControlUI* rest = nullptr;
  CHorizontalLayoutUI* statusRow = nullptr;
  CControlUI* status = nullptr;
  CControlUI* percent = nullptr;
};

TEST_F(UninstallerTree, EveryControlLandsWhereTheWindowShowsIt) {
  EXPECT_EQ(CUIRect(4, 4, 404, 234), root->ItemRect());
  EXPECT_EQ(CUIRect(4, 4, 404, 36), titleRow->ItemRect());
  EXPECT_EQ(CUIRect(4, 4, 358, 36), title->ItemRect());
  EXPECT_EQ(CUIRect(358, 4, 404, 36), closeButton->ItemRect());
  EXPECT_EQ(CUIRect(6, 36, 402, 37), accent->ItemRect());
  EXPECT_EQ(CUIRect(142, 47, 266, 171), logo->ItemRect());
  EXPECT_EQ(CUIRect(29, 191, 379, 195), barRow->ItemRect());
  EXPECT_EQ(CUIRect(29, 191, 30, 195), bar->ItemRect());
  EXPECT_EQ(CUIRect(30, 191, 379, 195), rest->ItemRect());
  EXPECT_EQ(CUIRect(4, 195, 404, 225), statusRow->ItemRect());
  EXPECT_EQ(CUIRect(29, 195, 299, 223), status->ItemRect());
  EXPECT_EQ(CUIRect(299, 195, 379, 225), percent->ItemRect());
}

TEST_F(UninstallerTree, WideningTheBarMovesOnlyTheBarAndTheRest) {
  const std::vector<CUIRect> before = AllRects();
  // Up to 350, the bar row's full width: 29 + 350 = 379 leaves the rest with 0 width.
  for (int width : {2, 100, 349, 350}) {
    bar->SetFixedWidth(width);
    root->SetItemRect(root->ItemRect(), false);
    EXPECT_EQ(CUIRect(29, 191, 29 + width, 195), bar->ItemRect()) << width;
    EXPECT_EQ(CUIRect(29 + width, 191, 379, 195), rest->ItemRect()) << width;
    EXPECT_EQ(before, AllRects()) << width;
  }
  EXPECT_EQ(0, rest->Width());
}

TEST_F(UninstallerTree, NegativeBarWidthIsIgnored) {
  // A negative fixed width is rejected and the previous 1 is kept.
  bar->SetFixedWidth(-1);
  EXPECT_EQ(1, bar->FixedWidth());
  root->SetItemRect(root->ItemRect(), false);
  EXPECT_EQ(CUIRect(29, 191, 30, 195), bar->ItemRect());
}

TEST_F(UninstallerTree, PaintsThePageTheAccentAndTheBar) {
  // The canvas starts at 0 everywhere, so probes in the 4-pixel margin must read 0.
  rendertest::PixelCanvas canvas(408, 238, 0);
  bar->SetFixedWidth(100);
  root->SetItemRect(root->ItemRect(), false);
  // Probes: the accent runs from x 6 to 401 on row 36; the 100-wide bar covers 29..128 on rows
  // 191..194; grey fills 129..378; and outside these, the white page shows.
  EXPECT_TRUE(root->Paint(canvas.Dc(), RECT{0, 0, 408, 238}, nullptr));
  const DWORD page = 0xFFFFFFFF;
  const DWORD accentColour = 0xFFF0543F;
  const DWORD grey = 0xFFA0A0A0;
  struct Probe {
    int x, y;
    DWORD colour;
  } probes[] = {
      {2, 2, 0},            {405, 100, 0},          {4, 4, page},          {403, 233, page},
      {5, 36, page},        {6, 36, accentColour},  {401, 36, accentColour}, {402, 36, page},
      {200, 37, page},      {29, 191, accentColour}, {128, 194, accentColour}, {129, 191, grey},
      {378, 194, grey},     {379, 191, page},       {28, 191, page},       {29, 195, page},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(p.colour, canvas.At(p.x, p.y)) << "(" << p.x << "," << p.y << ") " << rendertest::Hex(canvas.At(p.x, p.y));
  }
}

}  // namespace
