/*
 * Tests how CPaintHost::SetWindowAttribute reads the Window element's attributes. A table of
 * name/value pairs is applied, each to a fresh host without a window, and a predicate per case
 * checks the result; names it does not handle are kept as custom attributes. Further tests cover
 * custom-attribute storage and values cut off at their end. A fixture with a real popup window
 * then covers attributes that act on the window: size, caption, layered modes and HSL recolouring
 * of attached hosts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/render/PixelCanvas.h"
#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;

namespace {

// One table row: the attribute applied, a predicate that must hold on the host afterwards, and a
// label for the failure trace.
struct AttributeCase {
  const wchar_t* name;
  const wchar_t* value;
  std::function<bool(CPaintHost&)> holds;
  const char* what;
};

bool SameRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b) {
  return r.left == l && r.top == t && r.right == rr && r.bottom == b;
}

bool SameSize(const SIZE& s, LONG cx, LONG cy) {
  return s.cx == cx && s.cy == cy;
}

// True only when a custom attribute of that exact name is stored with exactly this value.
bool Custom(CPaintHost& host, const wchar_t* name, const wchar_t* value) {
  const wchar_t* stored = host.WindowCustomAttribute(name);
  return stored != nullptr && wcscmp(stored, value) == 0;
}

// Turns wide text into ASCII for gtest traces; characters outside ASCII become '?'.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace

// Every attribute of the Window element, applied to a host without a window.
TEST(WindowAttributes, CaseTable) {
  // Most names match without regard to case, but noactivate, layeredopacity and layeredimage match
  // only in lower case; other spellings become custom attributes. Opacity keeps the low 8 bits:
  // 300 & 0xFF is 44. shadowsize -3 leaves 0, already stored, so nothing turns dirty.
  // shadowfocusscales starts at -1, and values that overflow a float or are not numbers are
  // ignored.
  const AttributeCase cases[] = {
      {L"size", L"408,238", [](CPaintHost& h) { return SameSize(h.InitialSize(), 408, 238); }, "pair"},
      {L"SIZE", L"1,2", [](CPaintHost& h) { return SameSize(h.InitialSize(), 1, 2); }, "names ignore case"},
      {L"size", L"408x238", [](CPaintHost& h) { return SameSize(h.InitialSize(), 408, 238); }, "any separator"},
      {L"size", L"-5,+7", [](CPaintHost& h) { return SameSize(h.InitialSize(), -5, 7); }, "signs"},
      {L"size", L"408", [](CPaintHost& h) { return h.InitialSize().cx == 408; }, "missing second number"},
      {L"sizebox", L"1,2,3,4", [](CPaintHost& h) { return SameRect(h.SizeBox(), 1, 2, 3, 4); }, "rectangle"},
      {L"caption", L"0,0,0,32", [](CPaintHost& h) { return SameRect(h.CaptionRect(), 0, 0, 0, 32); }, "caption"},
      {L"caption", L"0,0,0,-1",
       [](CPaintHost& h) { return SameRect(h.CaptionRect(), 0, 0, 0, -1); }, "no window: -1 stays"},
      {L"roundcorner", L"5,6", [](CPaintHost& h) { return SameSize(h.RoundCorner(), 5, 6); }, "round corner"},
      {L"mininfo", L"100,80", [](CPaintHost& h) { return SameSize(h.MinTrackSize(), 100, 80); }, "min"},
      {L"maxinfo", L"900,700", [](CPaintHost& h) { return SameSize(h.MaxTrackSize(), 900, 700); }, "max"},
      {L"showdirty", L"TRUE", [](CPaintHost& h) { return h.ShowDirty(); }, "booleans ignore case"},
      {L"ShowDirty", L"true", [](CPaintHost& h) { return h.ShowDirty(); }, "names ignore case"},
      {L"showdirty", L"yes", [](CPaintHost& h) { return !h.ShowDirty(); }, "anything else is false"},
      {L"noactivate", L"true", [](CPaintHost& h) { return h.NoActivate(); }, "no-activate"},
      {L"NoActivate", L"true",
       [](CPaintHost& h) { return !h.NoActivate() && Custom(h, L"NoActivate", L"true"); }, "lower case only"},
      {L"opacity", L"300", [](CPaintHost& h) { return h.LayeredOpacity() == 44; }, "low 8 bits"},
      {L"Opacity", L"128", [](CPaintHost& h) { return h.LayeredOpacity() == 128; }, "names ignore case"},
      {L"opacity", L"x12", [](CPaintHost& h) { return h.LayeredOpacity() == 0; }, "no leading number"},
      {L"layeredopacity", L"200", [](CPaintHost& h) { return h.LayeredOpacity() == 200 && h.IsLayeredChanged(); },
       "layered opacity"},
      {L"LayeredOpacity", L"200",
       [](CPaintHost& h) { return h.LayeredOpacity() == 255 && Custom(h, L"LayeredOpacity", L"200"); },
       "lower case only"},
      {L"layeredimage", L"",
       [](CPaintHost& h) { return !h.IsLayered() && h.LayeredImage().loadTried; }, "no window: not layered"},
      {L"LayeredImage", L"bg.png", [](CPaintHost& h) { return Custom(h, L"LayeredImage", L"bg.png"); },
       "lower case only"},
      {L"nolayeredpadding", L"4,4,4,4", [](CPaintHost& h) { return SameRect(h.LayeredPadding(), 4, 4, 4, 4); },
       "padding"},
      {L"shadowsize", L"4", [](CPaintHost& h) { return h.ShadowSize() == 4 && h.IsShadowDirty(); }, "shadow"},
      {L"shadowsize", L"7px", [](CPaintHost& h) { return h.ShadowSize() == 7; }, "digits only"},
      {L"shadowsize", L"-3", [](CPaintHost& h) { return h.ShadowSize() == 0 && !h.IsShadowDirty(); },
       "no leading digit: 0, the stored value"},
      {L"shadowcolor", L"#FF0000", [](CPaintHost& h) { return h.ShadowColor() == 0x00FF0000; }, "alpha 0"},
      {L"shadowcolor", L"FF000000",
       [](CPaintHost& h) { return h.ShadowColor() == 0xFF000000 && !h.IsShadowDirty(); }, "equal: no change"},
      {L"shadowcolor", L"#80112233", [](CPaintHost& h) { return h.ShadowColor() == 0x80112233; }, "argb"},
      {L"shadowfocusscales", L"0.8", [](CPaintHost& h) { return h.ShadowFocusScale() == 0.8f; }, "real"},
      {L"shadowfocusscales", L"-1",
       [](CPaintHost& h) { return h.ShadowFocusScale() == -1.0f && !h.IsShadowDirty(); }, "equal: no change"},
      {L"shadowfocusscales", L"2.0", [](CPaintHost& h) { return h.ShadowFocusScale() == 2.0f; }, "unchanged"},
      {L"shadowfocusscales", L"1e39",
       [](CPaintHost& h) { return h.ShadowFocusScale() == -1.0f && !h.IsShadowDirty(); }, "beyond a float: ignored"},
      {L"shadowfocusscales", L"-1e400",
       [](CPaintHost& h) { return h.ShadowFocusScale() == -1.0f && !h.IsShadowDirty(); }, "infinite: ignored"},
      {L"shadowfocusscales", L"nan",
       [](CPaintHost& h) { return h.ShadowFocusScale() == -1.0f && !h.IsShadowDirty(); }, "no number: ignored"},
      {L"disabledfontcolor", L"#FF112233",
       [](CPaintHost& h) {
         // The disabled colour is set on the host only; the shared value keeps its starting
         // colour.
         return h.DefaultDisabledColor() == 0xFF112233 && CPaintHost::SharedResources().disabledColor == 0xFFA7A6AA;
       },
       "host colour only"},
      {L"defaultfontcolor", L"FF445566", [](CPaintHost& h) { return h.DefaultFontColor() == 0xFF445566; }, "font"},
      {L"linkfontcolor", L"#FF0000EE", [](CPaintHost& h) { return h.DefaultLinkColor() == 0xFF0000EE; }, "link"},
      {L"linkhoverfontcolor", L"#FFEE0000",
       [](CPaintHost& h) { return h.DefaultLinkHoverColor() == 0xFFEE0000; }, "hover"},
      {L"selectedcolor", L"#FF00EE00", [](CPaintHost& h) { return h.DefaultSelectedColor() == 0xFF00EE00; },
       "selected"},
      {L"bkcolor", L"#FFFFFFFF", [](CPaintHost& h) { return Custom(h, L"bkcolor", L"#FFFFFFFF"); }, "custom"},
      {L"empty", L"", [](CPaintHost& h) { return h.WindowCustomAttribute(L"empty") == nullptr; },
       "empty values are not kept"},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(Narrow(c.name) + "=\"" + Narrow(c.value) + "\": " + c.what);
    // A fresh host per case keeps earlier attributes from affecting later ones.
    CPaintHost host;
    host.SetWindowAttribute(c.name, c.value);
    EXPECT_TRUE(c.holds(host));
  }
}

TEST(WindowAttributes, FirstValueOfACustomAttributeWins) {
  CPaintHost host;
  // A custom attribute keeps its first value; a later one of the same name is dropped.
  host.SetWindowAttribute(L"theme", L"dark");
  host.SetWindowAttribute(L"theme", L"light");
  EXPECT_STREQ(L"dark", host.WindowCustomAttribute(L"theme"));
  // An empty name is refused.
  EXPECT_FALSE(host.AddWindowCustomAttribute(L"", L"x"));
  EXPECT_EQ(nullptr, host.WindowCustomAttribute(L"Theme")) << "custom names are exact";
  host.RemoveAllWindowCustomAttributes();
  EXPECT_EQ(nullptr, host.WindowCustomAttribute(L"theme"));
  // Null names and values are passed only to check that the calls return.
  host.SetWindowAttribute(nullptr, L"x");
  host.SetWindowAttribute(L"x", nullptr);
}

TEST(WindowAttributes, ValuesAreNeverReadPastTheirEnd) {
  // Every name meets every short or cut-off value, each held in a GuardedText; the test passes if
  // no call fails.
  const wchar_t* names[] = {L"size", L"caption", L"opacity", L"shadowcolor", L"shadowfocusscales", L"showdirty",
                            L"nolayeredpadding", L"layeredimage", L"unknown"};
  const wchar_t* values[] = {L"", L"1", L"1,", L"1,2,", L"1,2,3", L"#", L"-", L"0.", L"t"};
  for (const wchar_t* name : names) {
    for (const wchar_t* value : values) {
      rendertest::GuardedText guarded(value);
      CPaintHost host;
      host.SetWindowAttribute(name, guarded.Get());
    }
  }
  SUCCEED();
}

// ---- With a window ----

namespace {

// Registers one window class for the suite; each test gets a fresh 200 x 100 popup at 10, 10,
// destroyed after the test.
class WindowAttributesWithWindow : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PaintHostAttributeTest";
    // The result is not checked; a failed registration shows up as the CreateWindowExW assertion
    // in SetUp.
    RegisterClassW(&windowClass);
  }
  void SetUp() override {
    m_window = CreateWindowExW(0, L"PaintHostAttributeTest", L"attributes", WS_POPUP, 10, 10, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, m_window) << "CreateWindowExW failed with " << GetLastError();
  }
  void TearDown() override { DestroyWindow(m_window); }

  // Outer size of the test window, frame included.
  SIZE WindowSize() {
    RECT rect;
    GetWindowRect(m_window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }

  HWND m_window = nullptr;
};

}  // namespace

TEST_F(WindowAttributesWithWindow, SizeResizesAWindowWithoutRoot) {
  CPaintHost host;
  // With no root control, the size attribute resizes the attached window itself.
  host.Attach(m_window);
  host.SetWindowAttribute(L"size", L"408,238");
  EXPECT_EQ(408, WindowSize().cx);
  EXPECT_EQ(238, WindowSize().cy);
  EXPECT_EQ(m_window, host.WindowHandle());
  EXPECT_NE(nullptr, host.PaintDC());
}

TEST_F(WindowAttributesWithWindow, CaptionBottomOfMinusOneBecomesTheWindowHeightOnce) {
  CPaintHost host;
  host.Attach(m_window);
  // A bottom of -1 is replaced by the window's height, 100, when the attribute is applied and is
  // not worked out again after later resizes.
  host.SetWindowAttribute(L"caption", L"0,0,0,-1");
  EXPECT_EQ(100, host.CaptionRect().bottom);
  SetWindowPos(m_window, nullptr, 0, 0, 200, 300, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(100, host.CaptionRect().bottom) << "kept after a resize";
}

TEST_F(WindowAttributesWithWindow, AttachEmptiesTheHostsOwnResources) {
  CPaintHost host;
  host.AddFont(1, L"Tahoma", 12, false, false, false, false);
  host.AddDefaultAttributes(L"Button", L"x");
  host.SetWindowAttribute(L"theme", L"dark");
  // Attaching empties the host's own fonts, default attribute lists and custom attributes, sets
  // its name and adds it to the process's host list.
  host.Attach(m_window, L"main");
  EXPECT_EQ(0, host.OwnResources().fonts.GetSize());
  EXPECT_EQ(nullptr, host.DefaultAttributes(L"Button"));
  EXPECT_EQ(nullptr, host.WindowCustomAttribute(L"theme"));
  EXPECT_STREQ(L"main", host.Name().GetData());
  EXPECT_GE(CPaintHost::Hosts().Find(&host), 0);
}

TEST_F(WindowAttributesWithWindow, LayeredImageSwitchesPerPixelModeOn) {
  CPaintHost host;
  host.Attach(m_window);
  // An empty layeredimage turns per-pixel layered mode on and sets WS_EX_LAYERED but loads no
  // image.
  host.SetWindowAttribute(L"layeredimage", L"");
  EXPECT_TRUE(host.IsLayered());
  EXPECT_TRUE(host.IsLayeredChanged());
  EXPECT_NE(0, GetWindowLongPtrW(m_window, GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(nullptr, host.LayeredImage().image);
  // Invalidation now grows the layered dirty rectangle.
  host.Invalidate();
  RECT client;
  GetClientRect(m_window, &client);
  const RECT dirty = host.LayeredDirtyRect();
  EXPECT_TRUE(EqualRect(&client, &dirty));
}

TEST_F(WindowAttributesWithWindow, OpacityMakesTheWholeWindowTranslucent) {
  CPaintHost host;
  host.Attach(m_window);
  host.SetWindowAttribute(L"layeredimage", L"");
  // Opacity turns per-pixel mode off, while the window stays layered with LWA_ALPHA and alpha 128.
  host.SetWindowAttribute(L"opacity", L"128");
  EXPECT_FALSE(host.IsLayered());
  EXPECT_NE(0, GetWindowLongPtrW(m_window, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(m_window, nullptr, &alpha, &flags));
  EXPECT_EQ(128, alpha);
  EXPECT_NE(0u, flags & LWA_ALPHA);
}

TEST_F(WindowAttributesWithWindow, ChildWindowsAreNeverLayered) {
  // A WS_CHILD window is left without WS_EX_LAYERED even when layeredimage is set.
  HWND child = CreateWindowExW(0, L"PaintHostAttributeTest", L"child", WS_CHILD, 0, 0, 50, 50, m_window, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, child);
  CPaintHost host;
  host.Attach(child);
  host.SetWindowAttribute(L"layeredimage", L"");
  EXPECT_FALSE(host.IsLayered());
  EXPECT_EQ(0, GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// Hosts bound to a window are in the process's host list: the HSL setting recolours their
// images too.
TEST_F(WindowAttributesWithWindow, HslRecoloursTheImagesOfAttachedHosts) {
  CPaintHost host;
  host.Attach(m_window);
  SkinUI::ImageData* image = host.AddImage(L"#FFFF0000", SkinUI::CRenderer::kColorType, 0, true);
  ASSERT_NE(nullptr, image);
  // The attached host's own image follows HSL; setting 180, 100, 100 and then switching off
  // restores the process-wide state.
  CPaintHost::SetHsl(true, 300, 100, 100);
  EXPECT_EQ(0xFF00FF00u, *reinterpret_cast<DWORD*>(image->bits));
  CPaintHost::SetHsl(true, 180, 100, 100);
  EXPECT_EQ(0xFFFF0000u, *reinterpret_cast<DWORD*>(image->bits));
  CPaintHost::SetHsl(false, 180, 100, 100);
}
