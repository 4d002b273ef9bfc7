/*
 * Paints single controls and containers into a pixel canvas and checks colours at chosen points:
 * background fills and gradients, borders, rounded clipping, images, covers, stop controls, the
 * paint delegate, child clipping in containers, and GDI use in a deep tree. ControlPaint makes one
 * control at (10,10)-(110,60) through Control() and frees it in TearDown unless the test has
 * already freed it and cleared control_. ContainerPaint lays out a 100 by 60 container with a
 * 10-pixel inset, so its client area is (10,10)-(90,50). Pixels are compared through Near, which
 * ignores alpha and allows a channel distance of 2.
 */
#include <gtest/gtest.h>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/ControlTestSupport.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;
using rendertest::CanvasTest;
using rendertest::ChannelDistance;
using rendertest::Hex;
using rendertest::PixelCanvas;

namespace {

// Colours hold alpha in the top byte, followed by red, green and blue, as in the bkcolor
// attributes below.
const DWORD kGround = 0xFF102030;
const DWORD kRed = 0xFFFF0000;
const DWORD kBlue = 0xFF0000FF;
const DWORD kWhite = 0xFFFFFFFF;
// Larger than every canvas, so a paint with it dirties the whole control.
const RECT kWhole = {0, 0, 1000, 1000};

// Colour channels only: GDI pens leave the alpha byte of a 32-bit DIB at 0.
bool Near(DWORD expected, DWORD actual, int tolerance = 2) {
  // Forcing both alpha bytes to 0xFF makes alpha differences count for nothing.
  return ChannelDistance(expected | 0xFF000000, actual | 0xFF000000) <= tolerance;
}

// On failure, the message adds the coordinates and the actual pixel in hex.
#define EXPECT_PIXEL(expected, canvas, x, y) \
  EXPECT_PRED3(Near, expected, (canvas).At(x, y), 2) << "at (" << (x) << "," << (y) << ") " << Hex((canvas).At(x, y))

class ControlPaint : public CanvasTest {
protected:
  // A control at (10,10)-(110,60), configured by its attribute list.
  CControlUI* Control(const wchar_t* attributes) {
    control_ = Make<CControlUI>(attributes);
    control_->SetItemRect(CUIRect(10, 10, 110, 60), false);
    return control_;
  }
  void TearDown() override {
    // Tests that free the control themselves set control_ to null so it is not freed twice.
    if (control_ != nullptr) {
      control_->DeleteSelf();
    }
    CanvasTest::TearDown();
  }
  CControlUI* control_ = nullptr;
};

TEST_F(ControlPaint, OpaqueBackgroundFillsOnlyTheDirtyPart) {
  PixelCanvas& canvas = Canvas("opaque", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffffffff\"");
  // The dirty rectangle (0,0,50,30) meets the control (10,10,110,60) in (10,10,50,30), so (49,29)
  // is white and (50,29) is not.
  EXPECT_TRUE(control->Paint(canvas.Dc(), RECT{0, 0, 50, 30}, nullptr));
  EXPECT_PIXEL(kWhite, canvas, 10, 10);
  EXPECT_PIXEL(kWhite, canvas, 49, 29);
  EXPECT_PIXEL(kGround, canvas, 50, 29);
  EXPECT_PIXEL(kGround, canvas, 60, 40);
  EXPECT_PIXEL(kGround, canvas, 5, 5);
}

TEST_F(ControlPaint, TranslucentBackgroundFillsTheWholeControl) {
  PixelCanvas& canvas = Canvas("translucent", 120, 70, 0xFF000000);
  CControlUI* control = Control(L"bkcolor=\"80ffffff\"");
  // Alpha 0x80 white over black blends each channel to about 0x80, and the fill covers the whole
  // control even beyond the dirty rectangle, as (100,50) shows.
  EXPECT_TRUE(control->Paint(canvas.Dc(), RECT{0, 0, 50, 30}, nullptr));
  EXPECT_PIXEL(0xFF808080, canvas, 20, 20);
  EXPECT_PIXEL(0xFF808080, canvas, 100, 50);  // outside the dirty part
  EXPECT_PIXEL(0xFF000000, canvas, 5, 5);
}

TEST_F(ControlPaint, TwoColourGradientRunsTopToBottom) {
  PixelCanvas& canvas = Canvas("gradient2", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffff0000\" bkcolor2=\"ff0000ff\"");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  // Rows 10 and 59 are the control's first and last rows.
  const DWORD top = canvas.At(50, 10);
  const DWORD bottom = canvas.At(50, 59);
  EXPECT_GT(rendertest::Red(top), 200) << Hex(top);
  EXPECT_LT(rendertest::Blue(top), 50) << Hex(top);
  EXPECT_GT(rendertest::Blue(bottom), 200) << Hex(bottom);
  EXPECT_LT(rendertest::Red(bottom), 50) << Hex(bottom);
  // Each row is one colour.
  EXPECT_EQ(canvas.At(10, 35), canvas.At(109, 35));
}

TEST_F(ControlPaint, ThreeColourGradientMeetsInTheMiddle) {
  PixelCanvas& canvas = Canvas("gradient3", 120, 70, kGround);
  // bkcolor, bkcolor2 and bkcolor3 are the top, middle and bottom stops; the middle row is (10 +
  // 60) / 2 = 35.
  CControlUI* control = Control(L"bkcolor=\"ffff0000\" bkcolor2=\"ff00ff00\" bkcolor3=\"ff0000ff\"");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_GT(rendertest::Red(canvas.At(50, 10)), 200);
  EXPECT_GT(rendertest::Green(canvas.At(50, 35)), 200) << Hex(canvas.At(50, 35));  // mid = 35
  EXPECT_GT(rendertest::Blue(canvas.At(50, 59)), 200);
}

TEST_F(ControlPaint, PerSideBorderDrawsFourLines) {
  PixelCanvas& canvas = Canvas("border1234", 120, 70, kGround);
  // Sizes are left, top, right and bottom in that order, and the colour may carry a leading '#'.
  CControlUI* control = Control(L"bordersize=\"1,2,3,4\" bordercolor=\"#ffff0000\"");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kRed, canvas, 10, 30);   // left, width 1 at x = 10
  EXPECT_PIXEL(kGround, canvas, 11, 30);
  EXPECT_PIXEL(kRed, canvas, 50, 11);   // top, width 2 around y = 11
  EXPECT_PIXEL(kRed, canvas, 108, 30);  // right, width 3 around x = 108
  EXPECT_PIXEL(kRed, canvas, 50, 58);   // bottom, width 4 around y = 58
  EXPECT_PIXEL(kGround, canvas, 60, 35);
  EXPECT_PIXEL(kGround, canvas, 50, 50);
}

TEST_F(ControlPaint, UniformBorderIsAnInsideFrame) {
  PixelCanvas& canvas = Canvas("border2", 120, 70, kGround);
  CControlUI* control = Control(L"bordersize=\"2\" bordercolor=\"ffff0000\"");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  // The 2-pixel frame lies inside the control: columns 10 and 11, column 109 on the right and row
  // 59 at the bottom, while column 9 outside stays untouched.
  EXPECT_PIXEL(kRed, canvas, 10, 30);
  EXPECT_PIXEL(kRed, canvas, 11, 30);
  EXPECT_PIXEL(kGround, canvas, 12, 30);
  EXPECT_PIXEL(kRed, canvas, 109, 30);
  EXPECT_PIXEL(kRed, canvas, 50, 59);
  EXPECT_PIXEL(kGround, canvas, 9, 30);
}

TEST_F(ControlPaint, FocusedControlUsesTheFocusBorderColour) {
  PixelCanvas& canvas = Canvas("focusborder", 120, 70, kGround);
  CControlUI* control = Control(L"bordersize=\"1\" bordercolor=\"ffff0000\" focusbordercolor=\"ff0000ff\"");
  UIEvent event = {};
  event.kind = UIEventKind::SetFocus;
  // A SetFocus event sent straight to the control, with no host, is enough for the focus border
  // colour to be used.
  control->HandleEvent(event);
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kBlue, canvas, 10, 30);
}

TEST_F(ControlPaint, BorderWithoutColourOrSizeDrawsNothing) {
  PixelCanvas& canvas = Canvas("noborder", 120, 70, kGround);
  // A size with no colour, then a colour with size 0, both draw nothing; CountNot counts the
  // pixels that differ from the ground colour.
  Control(L"bordersize=\"3\"")->Paint(canvas.Dc(), kWhole, nullptr);
  control_->SetBorderSize(0);
  control_->SetBorderColor(kRed);
  control_->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_EQ(0, canvas.CountNot(RECT{0, 0, 120, 70}, kGround));
}

TEST_F(ControlPaint, RoundCornersClipTheContent) {
  PixelCanvas& canvas = Canvas("round", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffffffff\" borderround=\"20,20\"");
  EXPECT_TRUE(control->Paint(canvas.Dc(), kWhole, nullptr));
  // Corner pixels fall outside the 20 by 20 rounding, while mid-edge pixels stay inside.
  EXPECT_PIXEL(kGround, canvas, 10, 10);
  EXPECT_PIXEL(kGround, canvas, 109, 59);
  EXPECT_PIXEL(kWhite, canvas, 10, 35);
  EXPECT_PIXEL(kWhite, canvas, 60, 10);
  EXPECT_PIXEL(kWhite, canvas, 60, 35);
  // The clip is gone afterwards: a later fill reaches the corner.
  control->SetBorderRound(0, 0);
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kWhite, canvas, 10, 10);
}

TEST_F(ControlPaint, RoundBorderIsOneRoundedOutline) {
  PixelCanvas& canvas = Canvas("roundborder", 120, 70, kGround);
  CControlUI* control = Control(L"bordersize=\"2,1,1,1\" bordercolor=\"ffff0000\" borderround=\"20,20\"");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kRed, canvas, 10, 35);
  EXPECT_PIXEL(kRed, canvas, 11, 35);  // the width of the left side everywhere
  EXPECT_PIXEL(kRed, canvas, 60, 11);
  EXPECT_PIXEL(kGround, canvas, 10, 10);
}

TEST_F(ControlPaint, StopControlAndControlsOutsideThePaintRectangle) {
  PixelCanvas& canvas = Canvas("stop", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffffffff\"");
  // When the stop control is the control itself, Paint returns false and draws nothing.
  EXPECT_FALSE(control->Paint(canvas.Dc(), kWhole, control));
  // The dirty rectangle ends at column 10, where the control begins, so there is no overlap: Paint
  // returns true and draws nothing.
  EXPECT_TRUE(control->Paint(canvas.Dc(), RECT{0, 0, 10, 10}, nullptr));
  EXPECT_EQ(0, canvas.CountNot(RECT{0, 0, 120, 70}, kGround));
}

// A handler that returns false makes the control skip its painting, though Paint itself still
// returns true.
bool SkipPainting(void*) {
  return false;
}

TEST_F(ControlPaint, OnPaintDelegateCanSkipPainting) {
  PixelCanvas& canvas = Canvas("onpaint", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffffffff\"");
  control->onPaint += SkipPainting;
  EXPECT_TRUE(control->Paint(canvas.Dc(), kWhole, nullptr));
  EXPECT_EQ(0, canvas.CountNot(RECT{0, 0, 120, 70}, kGround));
}

TEST_F(ControlPaint, ColourImageThroughTheHost) {
  CPaintHost host;
  PixelCanvas& canvas = Canvas("image", 120, 70, kGround);
  CControlUI* control = Control(nullptr);
  // The images here are set through the host, so the control is attached before the attributes are
  // applied.
  control->AttachHost(&host, nullptr, false);
  // dest is relative to the control's top-left corner (10,10): the background covers (10,10,20,20)
  // and the foreground covers (100,50,110,60).
  control->SetAttribute(L"bkimage", L"color='#ff0000ff' dest='0,0,10,10'");
  control->SetAttribute(L"foreimage", L"color='#ffff0000' dest='90,40,100,50'");
  control->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kBlue, canvas, 10, 10);
  EXPECT_PIXEL(kBlue, canvas, 19, 19);
  EXPECT_PIXEL(kGround, canvas, 20, 20);
  EXPECT_PIXEL(kRed, canvas, 105, 55);
  EXPECT_PIXEL(kGround, canvas, 89, 39);
  control->DeleteSelf();
  // Already freed here, so it is cleared to keep TearDown from freeing it again.
  control_ = nullptr;
}

TEST_F(ControlPaint, FloatingControlTakesTheSizeOfItsBackgroundImage) {
  CPaintHost host;
  CControlUI* control = Make<CControlUI>(L"float=\"true\"");
  control->AttachHost(&host, nullptr, false);
  control->SetAttribute(L"bkimage", L"color='#ff0000ff'");
  EXPECT_EQ(1, control->FixedWidth());  // a colour image is one pixel
  EXPECT_EQ(1, control->FixedHeight());
  control->SetAttribute(L"bkimage", L"missing.png");
  EXPECT_EQ(1, control->FixedWidth());  // an image that cannot load leaves the size alone
  control->DeleteSelf();
}

TEST_F(ControlPaint, CoverIsPaintedOverItsControl) {
  CPaintHost host;
  PixelCanvas& canvas = Canvas("cover", 120, 70, kGround);
  CControlUI* control = Control(L"bkcolor=\"ffff0000\"");
  control->AttachHost(&host, nullptr, false);
  // The cover's maxwidth of 20 limits it to the control's left 20 columns, (10,10,30,60), once the
  // control is placed.
  control->SetCover(Make<CControlUI>(L"bkcolor=\"ff0000ff\" maxwidth=\"20\""));
  control->SetItemRect(CUIRect(10, 10, 110, 60), false);
  EXPECT_EQ(CUIRect(10, 10, 30, 60), control->Cover()->ItemRect());
  control->Paint(canvas.Dc(), kWhole, nullptr);
  // Blue at (15,30) shows the cover drawn after the control's red.
  EXPECT_PIXEL(kBlue, canvas, 15, 30);
  EXPECT_PIXEL(kRed, canvas, 50, 30);
  control->DeleteSelf();
  control_ = nullptr;
}

class ContainerPaint : public CanvasTest {
protected:
  // Container (0,0)-(100,60), white, inset 10; a red child wider than the client area; a blue
  // floating child over the top-left corner of the inset.
  void SetUp() override {
    // A 10-pixel inset on each side gives the client area (10,10,90,50).
    container = Make<CContainerUI>(L"bkcolor=\"ffffffff\" inset=\"10,10,10,10\"");
    // minwidth 200 makes the child wider than the 80-column client area: (10,10,210,50).
    wide = Make<CControlUI>(L"bkcolor=\"ffff0000\" minwidth=\"200\"");
    // pos is relative to the container's origin, so the child covers (0,0,8,8) inside the top-left
    // inset.
    floating = Make<CControlUI>(L"bkcolor=\"ff0000ff\" float=\"true\" pos=\"0,0,8,8\"");
    EXPECT_TRUE(container->Add(wide));
    EXPECT_TRUE(container->Add(floating));
    // The container is attached to no host; layout and painting still work for these tests.
    container->AttachHost(nullptr, nullptr, false);
    container->SetItemRect(CUIRect(0, 0, 100, 60), false);
  }
  void TearDown() override {
    container->DeleteSelf();
    CanvasTest::TearDown();
  }
  CContainerUI* container = nullptr;
  CControlUI* wide = nullptr;
  CControlUI* floating = nullptr;
};

TEST_F(ContainerPaint, ChildrenAreClippedToTheClientArea) {
  PixelCanvas& canvas = Canvas("clipped", 120, 70, kGround);
  EXPECT_EQ(CUIRect(10, 10, 210, 50), wide->ItemRect());
  EXPECT_TRUE(container->Paint(canvas.Dc(), kWhole, nullptr));
  EXPECT_PIXEL(kRed, canvas, 50, 30);
  // Column 89 is the last client column; column 95 lies in the inset and shows the container's
  // white.
  EXPECT_PIXEL(kRed, canvas, 89, 30);
  EXPECT_PIXEL(kWhite, canvas, 95, 30);   // inset
  EXPECT_PIXEL(kGround, canvas, 105, 30);  // outside the container
  EXPECT_PIXEL(kBlue, canvas, 2, 2);
}

TEST_F(ContainerPaint, DirtyInsetPaintsOnlyTheBackgroundAndFloatingChildren) {
  PixelCanvas& canvas = Canvas("inset", 120, 70, kGround);
  // The red child reaches into the inset, but a dirty rectangle in the inset leaves it out.
  wide->SetItemRect(CUIRect(0, 10, 100, 50), false);
  EXPECT_TRUE(container->Paint(canvas.Dc(), RECT{0, 0, 9, 40}, nullptr));
  EXPECT_PIXEL(kBlue, canvas, 2, 2);
  EXPECT_PIXEL(kWhite, canvas, 5, 25);
  EXPECT_PIXEL(kGround, canvas, 50, 30);
}

TEST_F(ContainerPaint, StopControlEndsTheWalk) {
  PixelCanvas& canvas = Canvas("stopchild", 120, 70, kGround);
  // Paint returns false as soon as the walk reaches the stop child.
  EXPECT_FALSE(container->Paint(canvas.Dc(), kWhole, wide));
  EXPECT_PIXEL(kWhite, canvas, 50, 30);  // the container painted its own look first
  EXPECT_PIXEL(kWhite, canvas, 2, 2);    // the floating child after the stop was not painted
}

TEST_F(ContainerPaint, HiddenChildIsNotPainted) {
  PixelCanvas& canvas = Canvas("hidden", 120, 70, kGround);
  wide->SetVisible(false);
  container->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kWhite, canvas, 50, 30);
}

TEST(ControlPaintResources, DeepTreePaintsWithoutLeakingRegions) {
  PixelCanvas canvas(120, 70, kGround);
  // The root and every third level below it (0, 3, 6, ...) have rounded corners, so clipping
  // regions are built at many depths of the 1000-level chain.
  CVerticalLayoutUI* root = Make<CVerticalLayoutUI>(L"bkcolor=\"ffffffff\" borderround=\"4,4\"");
  CContainerUI* deepest = root;
  for (int level = 0; level < 1000; ++level) {
    CContainerUI* next = Make<CVerticalLayoutUI>(level % 3 == 0 ? L"borderround=\"2,2\"" : nullptr);
    ASSERT_TRUE(deepest->Add(next));
    deepest = next;
  }
  ASSERT_TRUE(deepest->Add(Make<CControlUI>(L"bkcolor=\"ffff0000\"")));
  root->AttachHost(nullptr, nullptr, false);
  root->SetItemRect(CUIRect(10, 10, 110, 60), false);
  root->Paint(canvas.Dc(), kWhole, nullptr);  // first paint: lazily made GDI state settles
  // Taken after the first paint, so GDI slots made once and kept are not counted; three more
  // paints must leave at least as many slots free.
  const int freeBefore = rendertest::FreeGdiSlots();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(root->Paint(canvas.Dc(), kWhole, nullptr));
  }
  EXPECT_GE(rendertest::FreeGdiSlots(), freeBefore);
  // The red leaf shows through all levels of nested clipping.
  EXPECT_PIXEL(kRed, canvas, 60, 35);
  root->DeleteSelf();
}

}  // namespace
