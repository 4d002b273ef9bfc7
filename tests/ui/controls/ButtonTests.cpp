#include <gtest/gtest.h>

#include <string>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/ControlTestSupport.h"
#include "tests/ui/support/HostWindow.h"
#include "ui/controls/ButtonUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/render/ImageData.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;
using rendertest::CanvasTest;
using rendertest::Hex;
using rendertest::PixelCanvas;

namespace {

const DWORD kNormal = 0xFF0000FF;
const DWORD kHot = 0xFFFF0000;
const DWORD kPushed = 0xFF00FF00;
const DWORD kDisabled = 0xFF808080;
const RECT kWhole = {0, 0, 1000, 1000};

bool Near(DWORD expected, DWORD actual) {
  return rendertest::ChannelDistance(expected | 0xFF000000, actual | 0xFF000000) <= 3;
}

#define EXPECT_PIXEL(expected, canvas, x, y) \
  EXPECT_PRED2(Near, expected, (canvas).At(x, y)) << "at (" << (x) << "," << (y) << ") " << Hex((canvas).At(x, y))

// Solid images written as PNG files into a folder of their own, which becomes the resource
// folder of the process for these tests.
class ButtonImages : public ::testing::Environment {
public:
  void SetUp() override {
    const std::wstring folder = rendertest::ExecutableFolder() + L"button-images\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    Write(folder + L"normal.png", 40, 20, [](int, int) { return kNormal; });
    Write(folder + L"hot.png", 40, 20, [](int, int) { return kHot; });
    Write(folder + L"pushed.png", 40, 20, [](int, int) { return kPushed; });
    Write(folder + L"disabled.png", 40, 20, [](int, int) { return kDisabled; });
    const DWORD columns[5] = {kNormal, kPushed, kHot, 0xFFFFFF00, kDisabled};
    Write(folder + L"five.png", 250, 40, [&](int x, int) { return columns[x / 50]; });
    Write(folder + L"five252.png", 252, 40, [&](int x, int) { return columns[x / 50 < 5 ? x / 50 : 4]; });
    CPaintHost::SetResourceFolder(folder.c_str());
  }

private:
  template <class F>
  static void Write(const std::wstring& path, int w, int h, F color) {
    PixelCanvas canvas(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        canvas.Set(x, y, color(x, y));
      }
    }
    ASSERT_TRUE(canvas.SavePng(path));
  }
};

const ::testing::Environment* const g_images = ::testing::AddGlobalTestEnvironment(new ButtonImages);

// A 200 x 100 window whose root layout holds one button at (20,10)-(120,50) and a filler.
class ButtonInput : public ::testing::Test {
protected:
  void SetUp() override {
    before = LiveCount::Value();
    root = Make<CVerticalLayoutUI>(L"padding=\"0,0,0,0\"");
    button = Make<CButtonUI>(L"name=\"btn\" width=\"100\" height=\"40\" padding=\"20,10,0,0\" "
                             L"normalimage=\"normal.png\" hotimage=\"hot.png\" pushedimage=\"pushed.png\"");
    ASSERT_TRUE(root->Add(button));
    ASSERT_TRUE(window.host.AttachRoot(root));
    window.host.AddNotifyListener(&log);
    root->SetItemRect(CUIRect(0, 0, 200, 100), false);
    ASSERT_EQ(CUIRect(20, 10, 120, 50), button->ItemRect());
  }
  void TearDown() override {
    window.host.RemoveNotifyListener(&log);
    window.host.AttachRoot(nullptr);
  }
  UIEvent Event(int kind, int x = 0, int y = 0) {
    UIEvent event = {};
    event.kind = kind;
    event.sender = button;
    event.mousePoint = POINT{x, y};
    return event;
  }
  DWORD PaintedColor() {
    PixelCanvas canvas(200, 100, 0xFF000000);
    button->Paint(canvas.Dc(), kWhole, nullptr);
    return canvas.At(70, 30) | 0xFF000000;
  }

  HostWindow window{200, 100};
  NotifyLog log;
  int before = 0;
  CVerticalLayoutUI* root = nullptr;
  CButtonUI* button = nullptr;
};

TEST_F(ButtonInput, PressAndReleaseInsideClicksOnceWithThePushedPicture) {
  EXPECT_PRED2(Near, kNormal, PaintedColor());
  window.Send(WM_MOUSEMOVE, 50, 30);
  EXPECT_EQ(1, log.Count(L"mouseenter"));
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StateHot);
  EXPECT_PRED2(Near, kHot, PaintedColor());

  struct PushedProbe : INotifyUI {
    void OnNotify(NotifyEvent& event) override {
      if (event.type == L"click") {
        state = static_cast<CButtonUI*>(event.sender)->ButtonState();
      }
    }
    UINT state = 0;
  } probe;
  window.host.AddNotifyListener(&probe);
  window.Send(WM_LBUTTONDOWN, 50, 30, MK_LBUTTON);
  EXPECT_PRED2(Near, kPushed, PaintedColor());
  window.Send(WM_LBUTTONUP, 52, 31);
  window.host.RemoveNotifyListener(&probe);
  EXPECT_EQ(1, log.Count(L"click"));
  EXPECT_EQ(button, log.senders.back());
  // The listeners ran while the button was still pushed.
  EXPECT_TRUE(probe.state & CButtonUI::StatePushed);
  EXPECT_EQ(static_cast<UINT>(CButtonUI::StateHot), button->ButtonState() & ~CButtonUI::StateFocused);
  EXPECT_PRED2(Near, kHot, PaintedColor());
}

TEST_F(ButtonInput, ReleaseOutsideDoesNotClick) {
  window.Send(WM_MOUSEMOVE, 50, 30);
  window.Send(WM_LBUTTONDOWN, 50, 30, MK_LBUTTON);
  window.Send(WM_MOUSEMOVE, 150, 80, MK_LBUTTON);
  EXPECT_FALSE(button->ButtonState() & CButtonUI::StatePushed);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StateCaptured);
  EXPECT_PRED2(Near, kHot, PaintedColor());  // still hot while captured
  window.Send(WM_MOUSEMOVE, 60, 30, MK_LBUTTON);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StatePushed);
  window.Send(WM_MOUSEMOVE, 150, 80, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 150, 80);
  EXPECT_EQ(0, log.Count(L"click"));
  EXPECT_FALSE(button->ButtonState() & (CButtonUI::StatePushed | CButtonUI::StateCaptured));
  window.Send(WM_MOUSEMOVE, 150, 80);
  EXPECT_EQ(1, log.Count(L"mouseleave"));
  EXPECT_PRED2(Near, kNormal, PaintedColor());
}

TEST_F(ButtonInput, DisablingDuringAPressDropsTheCapture) {
  window.Send(WM_LBUTTONDOWN, 50, 30, MK_LBUTTON);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StateCaptured);
  button->SetEnabled(false);
  EXPECT_EQ(0u, button->ButtonState());
  window.Send(WM_LBUTTONUP, 50, 30);
  EXPECT_EQ(0, log.Count(L"click"));
  EXPECT_FALSE(button->Activate());
}

TEST_F(ButtonInput, SpaceAndEnterClickOtherKeysPassOn) {
  struct Case {
    wchar_t key;
    int clicks;
  } cases[] = {{L' ', 1}, {L'\r', 1}, {L'a', 0}, {VK_ESCAPE, 0}};
  for (const Case& c : cases) {
    log.types.clear();
    UIEvent event = Event(UIEventKind::KeyDown);
    event.keyChar = c.key;
    button->ProcessEvent(event);
    EXPECT_EQ(c.clicks, log.Count(L"click")) << static_cast<int>(c.key);
  }
  button->SetKeyboardEnabled(false);
  log.types.clear();
  UIEvent space = Event(UIEventKind::KeyDown);
  space.keyChar = L' ';
  button->ProcessEvent(space);
  EXPECT_EQ(0, log.Count(L"click"));
}

TEST_F(ButtonInput, DisabledButtonReportsEnterAndLeaveButNeverTurnsHot) {
  button->SetEnabled(false);
  EXPECT_EQ(0u, button->ControlFlags() & ControlFlagSetCursor);
  UIEvent enter = Event(UIEventKind::MouseEnter, 50, 30);
  button->ProcessEvent(enter);
  EXPECT_EQ(1, log.Count(L"mouseenter"));
  EXPECT_FALSE(button->ButtonState() & CButtonUI::StateHot);
  UIEvent leave = Event(UIEventKind::MouseLeave, 150, 80);
  button->ProcessEvent(leave);
  EXPECT_EQ(1, log.Count(L"mouseleave"));
  // Without "disabledimage" the normal picture.
  EXPECT_PRED2(Near, kNormal, PaintedColor());
  button->SetDisabledImage(L"disabled.png");
  EXPECT_PRED2(Near, kDisabled, PaintedColor());
}

TEST_F(ButtonInput, MouseDisabledButtonPassesMouseEventsToItsParent) {
  button->SetMouseEnabled(false);
  UIEvent down = Event(UIEventKind::ButtonDown, 50, 30);
  button->ProcessEvent(down);
  UIEvent enter = Event(UIEventKind::MouseEnter, 50, 30);
  button->ProcessEvent(enter);
  EXPECT_EQ(0u, button->ButtonState());
  EXPECT_EQ(0, log.Count(L"mouseenter"));
}

TEST_F(ButtonInput, ContextMenuIsSwallowedAndMenuNeedsTheAttribute) {
  UIEvent menu = Event(UIEventKind::ContextMenu, 50, 30);
  button->ProcessEvent(menu);
  EXPECT_EQ(0, log.Count(L"menu"));
  button->SetAttribute(L"menu", L"true");
  button->ProcessEvent(menu);
  EXPECT_EQ(1, log.Count(L"menu"));
}

TEST_F(ButtonInput, CrossFadeStepsTheAlphaAndStopsItself) {
  button->SetAttribute(L"fadedelta", L"20");
  EXPECT_EQ(20, button->FadeDelta());
  UIEvent enter = Event(UIEventKind::MouseEnter, 50, 30);
  button->ProcessEvent(enter);
  int ticks = 0;
  UIEvent tick = Event(UIEventKind::Timer);
  tick.wParam = CButtonUI::kFadeTimerId;
  while (button->FadeAlpha() != 0 && ticks < 100) {
    button->ProcessEvent(tick);
    ++ticks;
    if (ticks == 12) {
      EXPECT_EQ(15, button->FadeAlpha());
    }
  }
  EXPECT_EQ(13, ticks);
  // Mid-fade both pictures show: the normal one with fadeAlpha over the hot one.
  UIEvent leave = Event(UIEventKind::MouseLeave, 150, 80);
  button->ProcessEvent(leave);
  for (int i = 0; i < 6; ++i) {
    button->ProcessEvent(tick);
  }
  EXPECT_EQ(120, button->FadeAlpha());
  const DWORD mixed = PaintedColor();
  EXPECT_GT(rendertest::Red(mixed), 60) << Hex(mixed);
  EXPECT_GT(rendertest::Blue(mixed), 60) << Hex(mixed);
  ticks = 6;
  while (button->FadeAlpha() != 255 && ticks < 100) {
    button->ProcessEvent(tick);
    ++ticks;
  }
  EXPECT_EQ(13, ticks);
  EXPECT_PRED2(Near, kNormal, PaintedColor());

  // Through the real timer: entering runs the fade to the end and the timer stops.
  window.Send(WM_MOUSEMOVE, 50, 30);
  EXPECT_TRUE(PumpUntil([&] { return button->FadeAlpha() == 0; }));
  EXPECT_PRED2(Near, kHot, PaintedColor());
  EXPECT_FALSE(window.host.StopTimer(button, CButtonUI::kFadeTimerId));

  button->SetAttribute(L"fadedelta", L"256");
  EXPECT_EQ(0, button->FadeDelta());
}

TEST(ButtonAttributes, DefaultsClassAndColours) {
  CButtonUI* button = Make<CButtonUI>();
  EXPECT_EQ(std::wstring(L"Button"), button->ControlClass());
  EXPECT_EQ(static_cast<void*>(button), button->FindInterface(L"Button"));
  EXPECT_EQ(static_cast<void*>(button), button->FindInterface(L"Label"));
  EXPECT_EQ(static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE), button->TextStyle());
  EXPECT_EQ(std::wstring(L"hand"), std::wstring(button->CursorName()));
  EXPECT_EQ(static_cast<UINT>(ControlFlagTabStop | ControlFlagSetCursor), button->ControlFlags());
  EXPECT_TRUE(button->Activate());  // no host: true, nothing sent
  button->ApplyAttributeList(L"hotbkcolor=\"ff0000\" hottextcolor=\"#ff112233\" hotbordercolor=\"x\" "
                             L"pushedtextcolor=\"#00000001\" focusedtextcolor=\"ffabcdef\" focusedbkcolor=\"#1\" "
                             L"cursor=\"arrow\" textcolor=\"00ff00\" align=\"left\"");
  EXPECT_EQ(0x00FF0000u, button->HotBackgroundColor());  // no alpha added
  EXPECT_EQ(0xFF112233u, button->HotTextColor());
  EXPECT_EQ(0u, button->HotBorderColor());
  EXPECT_EQ(1u, button->PushedTextColor());
  EXPECT_EQ(0xFFABCDEFu, button->FocusedTextColor());
  EXPECT_EQ(1u, button->FocusedBackgroundColor());
  EXPECT_EQ(std::wstring(L"arrow"), std::wstring(button->CursorName()));
  EXPECT_EQ(0xFF00FF00u, button->TextColor());  // the label's attribute
  EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE), button->TextStyle());
  button->SetKeyboardEnabled(false);
  EXPECT_EQ(static_cast<UINT>(ControlFlagSetCursor), button->ControlFlags());
  button->DeleteSelf();
}

// The label's and the button's colours read as the control base's "bordercolor" does.
TEST(ButtonAttributes, ColoursReadLikeTheControlBase) {
  const struct {
    const wchar_t* value;
    DWORD expected;
  } cases[] = {{L"#0xff112233", 0xFF112233u}, {L"0X00ff0000", 0x00FF0000u}, {L"0x", 0u},
               {L"#zz", 0u},                  {L" #ff", 0u},               {L"##1", 0u}};
  CButtonUI* button = Make<CButtonUI>();
  for (const auto& c : cases) {
    for (const wchar_t* name : {L"hotbkcolor", L"textcolor1", L"bordercolor"}) {
      button->SetAttribute(name, c.value);
    }
    EXPECT_EQ(c.expected, button->HotBackgroundColor()) << testing::PrintToString(std::wstring(c.value));
    EXPECT_EQ(c.expected, button->TextColor1()) << testing::PrintToString(std::wstring(c.value));
    EXPECT_EQ(c.expected, button->BorderColor()) << testing::PrintToString(std::wstring(c.value));
  }
  button->DeleteSelf();
}

class ButtonPaint : public CanvasTest {
protected:
  void TearDown() override {
    if (button != nullptr) {
      button->DeleteSelf();
    }
    CanvasTest::TearDown();
  }
  CButtonUI* Button(const wchar_t* attributes, const RECT& rect) {
    button = Make<CButtonUI>();
    button->AttachHost(&window.host, nullptr, false);
    button->ApplyAttributeList(attributes);
    button->SetItemRect(rect, false);
    return button;
  }
  void Hover() {
    UIEvent enter = {};
    enter.kind = UIEventKind::MouseEnter;
    enter.mousePoint = POINT{button->Left() + 1, button->Top() + 1};
    button->ProcessEvent(enter);
  }

  HostWindow window{300, 200};
  CButtonUI* button = nullptr;
};

TEST_F(ButtonPaint, FiveStateImageCutsFiveColumns) {
  for (const wchar_t* file : {L"five.png", L"five252.png"}) {
    Button(L"", RECT{0, 0, 50, 40});
    button->SetFloat(true);  // after placing it: a floating control without parent keeps no rectangle
    button->SetFiveStateImage(file);
    const ImageDrawSpec* specs[5] = {&button->NormalImageSpec(), &button->PushedImageSpec(),
                                     &button->HotImageSpec(), &button->FocusedImageSpec(),
                                     &button->DisabledImageSpec()};
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(CUIRect(k * 50, 0, (k + 1) * 50, 40), specs[k]->sourceRect) << k;
    }
    EXPECT_EQ(50, button->FixedWidth());
    EXPECT_EQ(40, button->FixedHeight());
    PixelCanvas& canvas = Canvas("five", 60, 50, 0xFF000000);
    button->Paint(canvas.Dc(), kWhole, nullptr);
    EXPECT_PIXEL(kNormal, canvas, 25, 20);
    Hover();
    button->Paint(canvas.Dc(), kWhole, nullptr);
    EXPECT_PIXEL(kHot, canvas, 25, 20);
    button->SetEnabled(false);
    button->Paint(canvas.Dc(), kWhole, nullptr);
    EXPECT_PIXEL(kDisabled, canvas, 49, 39);
    button->DeleteSelf();
    button = nullptr;
  }
  Button(L"", RECT{0, 0, 50, 40});
  button->SetFiveStateImage(L"missing.png");
  EXPECT_EQ(CUIRect(), button->NormalImageSpec().sourceRect);
  EXPECT_EQ(0, button->FixedWidth());
  PixelCanvas& canvas = Canvas("missing", 60, 50, 0xFF000000);
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_EQ(0, canvas.CountNot(RECT{0, 0, 60, 50}, 0xFF000000));
}

TEST_F(ButtonPaint, MissingStateImagesFallBackToTheNormalOne) {
  Button(L"normalimage=\"normal.png\" hotimage=\"nothere.png\"", RECT{0, 0, 40, 20});
  PixelCanvas& canvas = Canvas("fallback", 40, 20, 0xFF000000);
  Hover();
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kNormal, canvas, 10, 10);
  UIEvent down = {};
  down.kind = UIEventKind::ButtonDown;
  down.mousePoint = POINT{5, 5};
  button->ProcessEvent(down);
  canvas.Fill(0xFF000000);
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kNormal, canvas, 10, 10);
}

TEST_F(ButtonPaint, StateColoursForBackgroundTextAndBorder) {
  window.host.AddFont(0, L"Tahoma", 18, true, false, false, false);
  Button(L"text=\"OK\" font=\"0\" textcolor=\"ff000000\" hottextcolor=\"ffff0000\" hotbkcolor=\"ffffffff\" "
         L"bkcolor=\"ff0000ff\" bordersize=\"2\" hotbordercolor=\"ff00ff00\"",
         RECT{0, 0, 80, 30});
  PixelCanvas& canvas = Canvas("colours", 80, 30, 0xFF000000);
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(0xFF0000FF, canvas, 0, 0);  // a hot border colour alone draws no border
  Hover();
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(0xFFFFFFFF, canvas, 3, 3);
  EXPECT_PIXEL(0xFFFFFFFF, canvas, 0, 0);
  int red = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 80; ++x) {
      red += (canvas.At(x, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
    }
  }
  EXPECT_GT(red, 10);
  // With a border colour, hot draws the hot one.
  button->SetBorderColor(0xFF0000FF);
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(0xFF00FF00, canvas, 0, 15);
}

}  // namespace
