/*
 * Tests the button control. A global environment first writes solid-colour PNGs into a resource
 * folder. ButtonInput puts one button in a real host window and drives it with window messages and
 * direct events, checking state flags, notifications and the picture it paints. The attribute
 * tests check defaults and colour parsing. ButtonPaint checks which image or colour each state
 * paints, and how a five-state image is cut.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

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

// One solid colour per state image, so a sampled pixel shows which picture was drawn.
const DWORD kNormal = 0xFF0000FF;
const DWORD kHot = 0xFFFF0000;
const DWORD kPushed = 0xFF00FF00;
const DWORD kDisabled = 0xFF808080;
// A paint rectangle larger than any canvas here, so painting is never clipped by it.
const RECT kWhole = {0, 0, 1000, 1000};

// Forces the alpha byte opaque on both colours, so only the colour channels are compared, and
// accepts a ChannelDistance of at most 3.
bool Near(DWORD expected, DWORD actual) {
  return rendertest::ChannelDistance(expected | 0xFF000000, actual | 0xFF000000) <= 3;
}

// On failure, reports the coordinates and the actual pixel in hex.
#define EXPECT_PIXEL(expected, canvas, x, y) \
  EXPECT_PRED2(Near, expected, (canvas).At(x, y)) << "at (" << (x) << "," << (y) << ") " << Hex((canvas).At(x, y))

// Solid images written as PNG files into a folder of their own, which becomes the resource
// folder of the process for these tests.
class ButtonImages : public ::testing::Environment {
public:
  void SetUp() override {
    const std::wstring folder = rendertest::ExecutableFolder() + L"button-images\\";
    // The result is not checked, so a folder left by an earlier run is reused.
    CreateDirectoryW(folder.c_str(), nullptr);
    Write(folder + L"normal.png", 40, 20, [](int, int) { return kNormal; });
    Write(folder + L"hot.png", 40, 20, [](int, int) { return kHot; });
    Write(folder + L"pushed.png", 40, 20, [](int, int) { return kPushed; });
    Write(folder + L"disabled.png", 40, 20, [](int, int) { return kDisabled; });
    // Columns in the order the five-state image is read: normal, pushed, hot, focused and
    // disabled, 50 pixels each.
    const DWORD columns[5] = {kNormal, kPushed, kHot, 0xFFFFFF00, kDisabled};
    Write(folder + L"five.png", 250, 40, [&](int x, int) { return columns[x / 50]; });
    // Two extra pixels at x 250 and 251 would give index 5, so they are clamped to the last
    // column.
    Write(folder + L"five252.png", 252, 40, [&](int x, int) { return columns[x / 50 < 5 ? x / 50 : 4]; });
    // The bare file names in the image attributes below are looked up in this folder.
    CPaintHost::SetResourceFolder(folder.c_str());
  }

private:
  // An ASSERT failure inside this void helper returns only from Write, not from SetUp.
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

// Registering at static initialisation makes gtest run SetUp before any test; gtest owns the
// environment, and the pointer is kept only so the call is made.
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
    // The tests rely on this placement: (50,30) is inside the button and (150,80) is outside it.
    ASSERT_EQ(CUIRect(20, 10, 120, 50), button->ItemRect());
  }
  void TearDown() override {
    window.host.RemoveNotifyListener(&log);
    window.host.AttachRoot(nullptr);
  }
  // Builds an event addressed to the button, for the tests that bypass the window's message
  // routing.
  UIEvent Event(int kind, int x = 0, int y = 0) {
    UIEvent event = {};
    event.kind = kind;
    event.sender = button;
    event.mousePoint = POINT{x, y};
    return event;
  }
  // Paints the button alone on black and samples (70,30), the button's centre, with alpha forced
  // opaque.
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

  // Records the button's state at the moment the click is reported.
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
  // The release is at a slightly different point but still inside, so it counts as a click.
  window.Send(WM_LBUTTONUP, 52, 31);
  window.host.RemoveNotifyListener(&probe);
  EXPECT_EQ(1, log.Count(L"click"));
  EXPECT_EQ(button, log.senders.back());
  // The listeners ran while the button was still pushed.
  EXPECT_TRUE(probe.state & CButtonUI::StatePushed);
  // The focus bit is masked because the press may have given the button the focus.
  EXPECT_EQ(static_cast<UINT>(CButtonUI::StateHot), button->ButtonState() & ~CButtonUI::StateFocused);
  EXPECT_PRED2(Near, kHot, PaintedColor());
}

TEST_F(ButtonInput, ReleaseOutsideDoesNotClick) {
  window.Send(WM_MOUSEMOVE, 50, 30);
  window.Send(WM_LBUTTONDOWN, 50, 30, MK_LBUTTON);
  // Dragging out while captured clears the pushed flag but keeps the capture.
  window.Send(WM_MOUSEMOVE, 150, 80, MK_LBUTTON);
  EXPECT_FALSE(button->ButtonState() & CButtonUI::StatePushed);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StateCaptured);
  EXPECT_PRED2(Near, kHot, PaintedColor());  // still hot while captured
  // Coming back inside while still captured pushes the button again.
  window.Send(WM_MOUSEMOVE, 60, 30, MK_LBUTTON);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StatePushed);
  window.Send(WM_MOUSEMOVE, 150, 80, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 150, 80);
  EXPECT_EQ(0, log.Count(L"click"));
  EXPECT_FALSE(button->ButtonState() & (CButtonUI::StatePushed | CButtonUI::StateCaptured));
  // The move after an outside release is what ends the hover and sends mouseleave.
  window.Send(WM_MOUSEMOVE, 150, 80);
  EXPECT_EQ(1, log.Count(L"mouseleave"));
  EXPECT_PRED2(Near, kNormal, PaintedColor());
}

TEST_F(ButtonInput, DisablingDuringAPressDropsTheCapture) {
  window.Send(WM_LBUTTONDOWN, 50, 30, MK_LBUTTON);
  EXPECT_TRUE(button->ButtonState() & CButtonUI::StateCaptured);
  button->SetEnabled(false);
  // Disabling clears every state bit, the capture included, so the later release finds nothing to
  // click.
  EXPECT_EQ(0u, button->ButtonState());
  window.Send(WM_LBUTTONUP, 50, 30);
  EXPECT_EQ(0, log.Count(L"click"));
  EXPECT_FALSE(button->Activate());
}

// Keys as the window receives them, through the host to the focused button: Space presses at
// its key-up, Enter at its first key-down; a key that went down elsewhere (on a box that closed
// at that key-down) arrives as repeats and a key-up and presses nothing.
TEST_F(ButtonInput, SpacePressesAtKeyUpEnterOncePerPressAndAHeldKeyNeverPresses) {
  // Down is a first key-down, Repeat a key-down with bit 30 set, and Up the key-up.
  enum Step { Down, Repeat, Up };
  struct Case {
    const char* what;
    WPARAM key;
    std::vector<Step> steps;
    int clicks;
  };
  const Case cases[] = {
      {"Enter pressed and released", VK_RETURN, {Down, Up}, 1},
      {"Enter held on the button", VK_RETURN, {Down, Repeat, Repeat, Repeat, Up}, 1},
      {"Enter held since before the button", VK_RETURN, {Repeat, Repeat, Repeat, Up}, 0},
      {"Space pressed and released", VK_SPACE, {Down, Up}, 1},
      {"Space held on the button", VK_SPACE, {Down, Repeat, Repeat, Up}, 1},
      {"Space held since before the button", VK_SPACE, {Repeat, Repeat, Repeat, Up}, 0},
      {"Space released only", VK_SPACE, {Up}, 0},
      {"another key", 'A', {Down, Up}, 0},
      {"Escape", VK_ESCAPE, {Down, Up}, 0},
  };
  window.host.FocusControl(button);
  ASSERT_EQ(button, window.host.FocusedControl());
  for (const Case& c : cases) {
    // Clears the recorded notifications so each case counts its own clicks.
    log.types.clear();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step step = c.steps[i];
      // lParam: repeat count 1; bit 30 the key was down before; bit 31 it is being released.
      const LPARAM lParam = step == Down ? 1 : step == Repeat ? 0x40000001 : static_cast<LPARAM>(0xC0000001u);
      SendMessageW(window.Handle(), step == Up ? WM_KEYUP : WM_KEYDOWN, c.key, lParam);
      // Before Space's last step, no click may have happened yet; in the cases that do click, the
      // button must show its pushed picture meanwhile.
      if (c.key == VK_SPACE && step != Up && i + 1 < c.steps.size()) {
        EXPECT_EQ(0, log.Count(L"click")) << c.what << ": Space presses at its key-up";
        if (c.clicks == 1) {
          EXPECT_PRED2(Near, kPushed, PaintedColor()) << c.what;
        }
      }
    }
    EXPECT_EQ(c.clicks, log.Count(L"click")) << c.what;
    // No case may leave the key-pushed flag behind for the next one.
    EXPECT_EQ(0u, button->ButtonState() & CButtonUI::StateKeyPushed) << c.what;
  }

  // Space down, then the focus goes: its key-up presses nothing.
  log.types.clear();
  SendMessageW(window.Handle(), WM_KEYDOWN, VK_SPACE, 1);
  window.host.FocusControl(nullptr);
  SendMessageW(window.Handle(), WM_KEYUP, VK_SPACE, static_cast<LPARAM>(0xC0000001u));
  EXPECT_EQ(0, log.Count(L"click"));

  // A button that takes no keys.
  window.host.FocusControl(button);
  // With the keyboard off, even a direct KeyDown of '\r' is ignored.
  button->SetKeyboardEnabled(false);
  UIEvent enter = Event(UIEventKind::KeyDown);
  enter.keyChar = L'\r';
  button->ProcessEvent(enter);
  EXPECT_EQ(0, log.Count(L"click"));
}

// The focused button shows where the keyboard is once the keyboard was used (Tab), and no longer
// after a mouse press: the window's UI state, as the system's dialogs keep it.
TEST_F(ButtonInput, FocusCueShowsAfterKeyboardUseAndHidesAfterAMousePress) {
  // Without the user's setting that shows them always (Wine's default has it on).
  BOOL alwaysShown = FALSE;
  SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &alwaysShown, 0);
  // Turns the setting off so the cues depend only on the window's UI state; it fails the test if
  // that cannot be set.
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(FALSE), 0));
  // Restores the user's setting on every exit, including a failed ASSERT.
  struct Restore {
    BOOL value;
    ~Restore() { SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<INT_PTR>(value)), 0); }
  } restore{alwaysShown};
  // The window was made with the setting on: a mouse press hides the cues as at a start by mouse.
  window.Send(WM_LBUTTONDOWN, 150, 80, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 150, 80);
  // Collects the button's 100 x 40 area row by row, with alpha forced opaque.
  const auto paint = [&] {
    PixelCanvas canvas(200, 100, 0xFF000000);
    button->Paint(canvas.Dc(), kWhole, nullptr);
    std::vector<DWORD> pixels;
    for (int y = 10; y < 50; ++y) {
      for (int x = 20; x < 120; ++x) pixels.push_back(canvas.At(x, y) | 0xFF000000);
    }
    return pixels;
  };
  // Counts the pixels that differ beyond Near; both vectors come from the same area, so their
  // sizes match.
  const auto differing = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += Near(a[i], b[i]) ? 0 : 1;
    return n;
  };
  // Passes Tab through PreTranslate as a message loop would, and expects the host to handle it.
  const auto tab = [&] {
    MSG msg = {window.Handle(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    EXPECT_TRUE(CPaintHost::PreTranslate(&msg));
  };
  window.host.FocusControl(button);
  ASSERT_EQ(button, window.host.FocusedControl());
  EXPECT_FALSE(window.host.ShowsFocusCues());
  const std::vector<DWORD> before = paint();
  // Before any keyboard use, every pixel is the normal picture, so no focus cue is drawn.
  EXPECT_EQ(0, differing(before, std::vector<DWORD>(before.size(), kNormal | 0xFF000000)))
      << "no cue before the keyboard was used";

  tab();
  EXPECT_EQ(button, window.host.FocusedControl()) << "the only Tab stop keeps the focus";
  EXPECT_TRUE(window.host.ShowsFocusCues());
  const std::vector<DWORD> afterTab = paint();
  EXPECT_GT(differing(before, afterTab), 40) << "the cue frames the button";
  // Inside the frame the button's own picture is untouched.
  EXPECT_PRED2(Near, kNormal, afterTab[static_cast<size_t>(20 * 100 + 50)]);

  // A press outside the button is enough to switch the cues off.
  window.Send(WM_LBUTTONDOWN, 150, 80, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 150, 80);
  EXPECT_FALSE(window.host.ShowsFocusCues());
  window.host.FocusControl(button);
  EXPECT_EQ(0, differing(before, paint())) << "a mouse press hides the cue";

  // "focuscuecolor" gives its colour; a control without the focus shows none.
  button->SetAttribute(L"focuscuecolor", L"#FFFF0000");
  tab();
  const std::vector<DWORD> red = paint();
  // At least 40 pixels of the cue frame take the given red.
  EXPECT_GT(std::count_if(red.begin(), red.end(), [](DWORD c) { return Near(0xFFFF0000, c); }), 40);
  window.host.FocusControl(nullptr);
  // With no focused control, nothing shows even though the cues are switched on.
  EXPECT_EQ(0, differing(before, paint()));
}

TEST_F(ButtonInput, DisabledButtonReportsEnterAndLeaveButNeverTurnsHot) {
  button->SetEnabled(false);
  // A disabled button drops the flag that lets it set the cursor.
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
  // With the mouse off, neither the press nor the entry changes any state or sends a notification.
  button->ProcessEvent(down);
  UIEvent enter = Event(UIEventKind::MouseEnter, 50, 30);
  button->ProcessEvent(enter);
  EXPECT_EQ(0u, button->ButtonState());
  EXPECT_EQ(0, log.Count(L"mouseenter"));
}

TEST_F(ButtonInput, ContextMenuIsSwallowedAndMenuNeedsTheAttribute) {
  UIEvent menu = Event(UIEventKind::ContextMenu, 50, 30);
  // With no menu attribute, the context menu sends no notification.
  button->ProcessEvent(menu);
  EXPECT_EQ(0, log.Count(L"menu"));
  button->SetAttribute(L"menu", L"true");
  button->ProcessEvent(menu);
  EXPECT_EQ(1, log.Count(L"menu"));
}

TEST_F(ButtonInput, CrossFadeStepsTheAlphaAndStopsItself) {
  button->SetAttribute(L"fadedelta", L"20");
  // The fade runs in steps of 20 alpha per timer tick.
  EXPECT_EQ(20, button->FadeDelta());
  UIEvent enter = Event(UIEventKind::MouseEnter, 50, 30);
  button->ProcessEvent(enter);
  int ticks = 0;
  UIEvent tick = Event(UIEventKind::Timer);
  tick.wParam = CButtonUI::kFadeTimerId;
  // Alpha falls from 255 by 20 per tick: 255 - 12 * 20 = 15 at tick 12, and the 13th tick ends at
  // 0 rather than -5.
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
  // Leaving reverses the fade: six ticks from 0 give 6 * 20 = 120.
  for (int i = 0; i < 6; ++i) {
    button->ProcessEvent(tick);
  }
  EXPECT_EQ(120, button->FadeAlpha());
  const DWORD mixed = PaintedColor();
  // Red comes from the hot picture and blue from the normal one, so both channels above 60 show a
  // blend.
  EXPECT_GT(rendertest::Red(mixed), 60) << Hex(mixed);
  EXPECT_GT(rendertest::Blue(mixed), 60) << Hex(mixed);
  ticks = 6;
  // From 120, six more ticks reach 240 at tick 12, and the 13th ends at 255.
  while (button->FadeAlpha() != 255 && ticks < 100) {
    button->ProcessEvent(tick);
    ++ticks;
  }
  EXPECT_EQ(13, ticks);
  EXPECT_PRED2(Near, kNormal, PaintedColor());

  // Through the real timer: entering runs the fade to the end and the timer stops.
  window.Send(WM_MOUSEMOVE, 50, 30);
  // PumpUntil runs the message loop, so the host's real timer drives the fade this time.
  EXPECT_TRUE(PumpUntil([&] { return button->FadeAlpha() == 0; }));
  EXPECT_PRED2(Near, kHot, PaintedColor());
  // Returns false because the fade already stopped its own timer when it finished.
  EXPECT_FALSE(window.host.StopTimer(button, CButtonUI::kFadeTimerId));

  button->SetAttribute(L"fadedelta", L"256");
  // 256 is out of range, so the fade delta becomes 0.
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
  // The button's six-digit hot background gets no alpha, while the label's textcolor below does:
  // 00ff00 reads as 0xFF00FF00.
  EXPECT_EQ(0x00FF0000u, button->HotBackgroundColor());  // no alpha added
  EXPECT_EQ(0xFF112233u, button->HotTextColor());
  // An unreadable value yields 0.
  EXPECT_EQ(0u, button->HotBorderColor());
  EXPECT_EQ(1u, button->PushedTextColor());
  EXPECT_EQ(0xFFABCDEFu, button->FocusedTextColor());
  EXPECT_EQ(1u, button->FocusedBackgroundColor());
  EXPECT_EQ(std::wstring(L"arrow"), std::wstring(button->CursorName()));
  EXPECT_EQ(0xFF00FF00u, button->TextColor());  // the label's attribute
  // align="left" replaces DT_CENTER and keeps the vertical flags.
  EXPECT_EQ(static_cast<UINT>(DT_VCENTER | DT_SINGLELINE), button->TextStyle());
  button->SetKeyboardEnabled(false);
  // Turning the keyboard off removes the tab stop flag.
  EXPECT_EQ(static_cast<UINT>(ControlFlagSetCursor), button->ControlFlags());
  button->DeleteSelf();
}

// The label's and the button's colours read as the control base's "bordercolor" does.
TEST(ButtonAttributes, ColoursReadLikeTheControlBase) {
  // A "0x" or "0X" prefix is accepted after an optional '#'; a prefix with no digits, non-hex
  // text, a leading space or a doubled '#' each read as 0.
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

// Each test makes at most one button at a time, and TearDown deletes whichever one is still alive.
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
  // A MouseEnter one pixel inside the top-left corner, sent directly to the button.
  void Hover() {
    UIEvent enter = {};
    enter.kind = UIEventKind::MouseEnter;
    enter.mousePoint = POINT{button->Left() + 1, button->Top() + 1};
    button->ProcessEvent(enter);
  }

  HostWindow window{300, 200};
  CButtonUI* button = nullptr;
};

// The button's fixed size takes the column size: 250 / 5 = 50, and 252 / 5 also truncates to 50,
// so both files are cut into the same five rectangles.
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
    // (49,39) is the bottom-right pixel of the disabled column.
    EXPECT_PIXEL(kDisabled, canvas, 49, 39);
    button->DeleteSelf();
    button = nullptr;
  }
  Button(L"", RECT{0, 0, 50, 40});
  // A missing file leaves an empty source rectangle, sets no fixed size and paints nothing on the
  // canvas.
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
  // The hot image fails to load, so hovering paints the normal one.
  Hover();
  button->Paint(canvas.Dc(), kWhole, nullptr);
  EXPECT_PIXEL(kNormal, canvas, 10, 10);
  UIEvent down = {};
  down.kind = UIEventKind::ButtonDown;
  down.mousePoint = POINT{5, 5};
  // No pushed image was set, so pressing also paints the normal one.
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
  // Hovering replaces the blue background with the hot white one.
  EXPECT_PIXEL(0xFFFFFFFF, canvas, 3, 3);
  EXPECT_PIXEL(0xFFFFFFFF, canvas, 0, 0);
  // Counts the pixels painted in the hot text colour, which shows the text was drawn in red.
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
