#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/ui/support/PaintHostTestAccess.h"
#include "tests/ui/window/HostTestSupport.h"
#include "ui/controls/VerticalLayoutUI.h"

using namespace SkinUI;
using namespace hosttest;

namespace {

const int kWidth = 408;
const int kHeight = 238;
const DWORD kWhite = 0xFFFFFFFF;
const DWORD kRed = 0xFFFF0000;

class InitCounter : public INotifyUI {
public:
  void OnNotify(NotifyEvent& event) override {
    if (event.type == L"windowinit") {
      ++inits;
      pixelsAtInit = PaintHostTestAccess::Pixels(*host) != nullptr;
    }
  }
  CPaintHost* host = nullptr;
  int inits = 0;
  bool pixelsAtInit = false;
};

// A child window that prints itself blue.
LRESULT CALLBACK BlueChildProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PRINTCLIENT) {
    RECT rect;
    GetClientRect(window, &rect);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(reinterpret_cast<HDC>(wParam), &rect, blue);
    DeleteObject(blue);
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

HWND CreateBlueChild(HWND parent, int x, int y, int width, int height) {
  static ATOM atom = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BlueChildProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LayeredPaintBlueChild";
    return RegisterClassW(&wc);
  }();
  if (atom == 0) return nullptr;
  return CreateWindowExW(0, L"LayeredPaintBlueChild", L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Sets two pixels with plain GDI, which leaves their alpha at 0: a blue one and a black one.
class DotControl : public CControlUI {
public:
  bool Paint(HDC hdc, const RECT&, CControlUI*) override {
    SetPixelV(hdc, 100, 100, RGB(0, 0, 255));
    SetPixelV(hdc, 101, 100, RGB(0, 0, 0));
    return true;
  }
};

BYTE Alpha(DWORD p) { return static_cast<BYTE>(p >> 24); }

// The window's pixels as the screen shows them (read back from the display through the screen
// DC), top-down rows, alpha dropped; empty when they cannot be read.
std::vector<DWORD> ScreenPixels(HWND window) {
  GdiFlush();
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  std::vector<DWORD> pixels;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (BitBlt(dc, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
      GdiFlush();
      const DWORD* p = static_cast<const DWORD*>(bits);
      for (int i = 0; i < width * height; ++i) pixels.push_back(p[i] & 0xFFFFFF);
    }
    SelectObject(dc, previous);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (dc != nullptr) DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

int CountDifferences(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  if (a.size() != b.size()) return -1;
  int differences = 0;
  for (size_t i = 0; i < a.size(); ++i) differences += a[i] != b[i] ? 1 : 0;
  return differences;
}

// A 408 x 238 layered popup with a white page and a red 50-pixel band at its top, as the
// uninstaller's window has it: 4-pixel shadow and 4-pixel opaque inset.
class LayeredPaint : public ::testing::Test {
protected:
  void Open(const wchar_t* shadow, const wchar_t* pageColor, const wchar_t* padding = L"4,4,4,4") {
    ASSERT_NE(nullptr, window.Create(kWidth, kHeight));
    host().SetWindowAttribute(L"layeredimage", L"");
    host().SetWindowAttribute(L"shadowsize", shadow);
    host().SetWindowAttribute(L"nolayeredpadding", padding);
    ASSERT_TRUE(host().IsLayered());
    BuildTree(pageColor);
    // The first tick lays out and sends "windowinit"; the frame follows on a later one.
    for (int i = 0; i < 5 && !Painted(); ++i) Tick();
    ASSERT_TRUE(Painted());
  }
  void BuildTree(const wchar_t* pageColor) {
    root = new CVerticalLayoutUI();
    if (pageColor != nullptr) root->SetAttribute(L"bkcolor", pageColor);
    band = new CControlUI();
    band->SetAttribute(L"bkcolor", L"#FFFF0000");
    band->SetFixedHeight(50);
    root->Add(band);
    counter.host = &host();
    host().AddNotifyListener(&counter);
    host().AttachRoot(root);
  }
  void TearDown() override {
    host().RemoveNotifyListener(&counter);
    if (IsWindow(window.Handle())) DestroyWindow(window.Handle());
  }
  CPaintHost& host() { return window.host; }
  void Tick() { SendMessageW(window.Handle(), WM_TIMER, CPaintHost::kLayeredTimerId, 0); }
  bool Painted() { return PaintHostTestAccess::Pixels(host()) != nullptr && IsRectEmpty(&dirty()); }
  const RECT& dirty() {
    m_dirty = host().LayeredDirtyRect();
    return m_dirty;
  }
  DWORD& Pixel(int x, int y) {
    return PaintHostTestAccess::Pixels(host())[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
  }

  HostWindow window;
  InitCounter counter;
  CVerticalLayoutUI* root = nullptr;
  CControlUI* band = nullptr;

private:
  RECT m_dirty = {};
};

TEST_F(LayeredPaint, ContentIsLaidOutInsideTheRingAndOpaque) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  EXPECT_EQ(1, counter.inits);
  EXPECT_FALSE(counter.pixelsAtInit) << "\"windowinit\" comes before the first frame";
  const RECT rootRect = root->ItemRect();
  EXPECT_EQ(4, rootRect.left);
  EXPECT_EQ(4, rootRect.top);
  EXPECT_EQ(400, rootRect.right - rootRect.left);
  EXPECT_EQ(230, rootRect.bottom - rootRect.top);
  EXPECT_EQ(kRed, Pixel(4, 4));
  EXPECT_EQ(kRed, Pixel(200, 53));
  EXPECT_EQ(kWhite, Pixel(200, 54));
  EXPECT_EQ(kWhite, Pixel(4, 233));
  EXPECT_EQ(kWhite, Pixel(403, 233));
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(1, counter.inits) << "sent once";
}

TEST_F(LayeredPaint, RingFadesOutwardsAndCornersAreTransparent) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  EXPECT_FALSE(host().IsShadowDirty());
  EXPECT_EQ(0, Alpha(Pixel(0, 0)));
  EXPECT_EQ(0, Alpha(Pixel(kWidth - 1, 0)));
  EXPECT_EQ(0, Alpha(Pixel(0, kHeight - 1)));
  EXPECT_EQ(0, Alpha(Pixel(kWidth - 1, kHeight - 1)));
  struct Edge {
    const char* name;
    int x0, y0, dx, dy;  // innermost ring pixel and the step outwards
  };
  const Edge edges[] = {{"top", 200, 3, 0, -1},
                        {"bottom", 200, kHeight - 4, 0, 1},
                        {"left", 3, 120, -1, 0},
                        {"right", kWidth - 4, 120, 1, 0}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    int previous = 256;
    for (int k = 0; k < 4; ++k) {
      const int a = Alpha(Pixel(e.x0 + k * e.dx, e.y0 + k * e.dy));
      EXPECT_LE(a, previous) << "step " << k;
      previous = a;
    }
    EXPECT_GT(Alpha(Pixel(e.x0, e.y0)), 0);
    EXPECT_GT(Alpha(Pixel(e.x0, e.y0)), Alpha(Pixel(e.x0 + 3 * e.dx, e.y0 + 3 * e.dy)));
  }
}

TEST_F(LayeredPaint, EmptyDirtyRectanglePaintsNothing) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  Pixel(200, 120) = 0x12345678;
  Tick();
  LRESULT result = 0;
  EXPECT_TRUE(host().ProcessMessage(WM_PAINT, 0, 0, result));
  EXPECT_EQ(0x12345678u, Pixel(200, 120));
}

TEST_F(LayeredPaint, WholeClientInvalidationRepaintsOnlyInsideTheRing) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  const DWORD ring = Pixel(200, 2);
  Pixel(200, 2) = 0x12345678;
  Pixel(200, 120) = 0x12345678;
  Pixel(4, 4) = 0;
  host().Invalidate();
  const RECT d = dirty();
  EXPECT_EQ(0, d.left);
  EXPECT_EQ(kHeight, d.bottom);
  Tick();
  EXPECT_TRUE(IsRectEmpty(&dirty()));
  EXPECT_EQ(kWhite, Pixel(200, 120));
  EXPECT_EQ(kRed, Pixel(4, 4));
  EXPECT_EQ(0x12345678u, Pixel(200, 2)) << "the ring is not repainted";
  EXPECT_NE(0x12345678u, ring);
}

TEST_F(LayeredPaint, UnpaintedPixelsStayTransparentInsideTheInset) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", nullptr));
  EXPECT_EQ(kRed, Pixel(200, 20));
  EXPECT_EQ(0u, Pixel(200, 120));
  EXPECT_EQ(0u, Pixel(4, 233));
}

TEST_F(LayeredPaint, GdiPixelsBecomeOpaqueButBlackStaysTransparent) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", nullptr));
  root->Add(new DotControl());
  Tick();
  Tick();
  EXPECT_EQ(0xFF0000FFu, Pixel(100, 100));
  EXPECT_EQ(0u, Pixel(101, 100)) << "a black GDI pixel is 0, as if never painted";
}

TEST_F(LayeredPaint, NoShadowLaysOutAtClientSizeWithoutRing) {
  ASSERT_NO_FATAL_FAILURE(Open(L"0", L"#FFFFFFFF"));
  const RECT rootRect = root->ItemRect();
  EXPECT_EQ(0, rootRect.left);
  EXPECT_EQ(0, rootRect.top);
  EXPECT_EQ(kWidth, rootRect.right);
  EXPECT_EQ(kHeight, rootRect.bottom);
  EXPECT_EQ(kRed, Pixel(0, 0));
  EXPECT_EQ(kWhite, Pixel(kWidth - 1, kHeight - 1));
  EXPECT_EQ(kWhite, Pixel(0, kHeight - 1));
}

TEST_F(LayeredPaint, SwitchingOnAfterAPlainPaintRendersIntoAPixelBuffer) {
  ASSERT_NE(nullptr, window.Create(kWidth, kHeight));
  BuildTree(L"#FFFFFFFF");
  UpdateWindow(window.Handle());
  ASSERT_EQ(1, counter.inits) << "sent by the first paint";
  EXPECT_EQ(0, root->ItemRect().left);
  host().SetWindowAttribute(L"shadowsize", L"4");
  host().SetWindowAttribute(L"nolayeredpadding", L"4,4,4,4");
  host().SetWindowAttribute(L"layeredimage", L"");
  for (int i = 0; i < 5 && !Painted(); ++i) Tick();
  ASSERT_TRUE(Painted()) << "the plain back buffer has no pixel memory";
  EXPECT_EQ(4, root->ItemRect().left);
  EXPECT_EQ(kRed, Pixel(4, 4));
  EXPECT_EQ(kWhite, Pixel(200, 120));
  EXPECT_GT(Alpha(Pixel(200, 3)), 0);
  EXPECT_EQ(0, Alpha(Pixel(0, 0)));
}

TEST_F(LayeredPaint, ResizeLaysOutAgainInsideTheRing) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  SetWindowPos(window.Handle(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The layout invalidates the old place of the root: one more tick repaints it.
  for (int i = 0; i < 3 && !Painted(); ++i) Tick();
  ASSERT_TRUE(Painted());
  const RECT rootRect = root->ItemRect();
  EXPECT_EQ(4, rootRect.left);
  EXPECT_EQ(296, rootRect.right);
  EXPECT_EQ(196, rootRect.bottom);
  DWORD* pixels = PaintHostTestAccess::Pixels(host());
  auto at = [pixels](int x, int y) { return pixels[static_cast<size_t>(200 - 1 - y) * 300 + x]; };
  EXPECT_EQ(kWhite, at(295, 195));
  EXPECT_EQ(kRed, at(4, 4));
  EXPECT_GT(Alpha(at(150, 197)), 0);
  EXPECT_EQ(0, Alpha(at(299, 199)));
}

// A half-transparent page keeps its alpha only in the rows the top padding leaves out.
TEST_F(LayeredPaint, TopPaddingKeepsTheTopRowsOutOfTheOpaqueArea) {
  ASSERT_NO_FATAL_FAILURE(Open(L"0", L"#80FFFFFF", L"0,10,0,0"));
  band->SetVisible(false);
  host().Invalidate();
  Tick();
  for (int y : {0, 9}) {
    const BYTE a = Alpha(Pixel(200, y));
    EXPECT_GT(a, 0) << "row " << y;
    EXPECT_LT(a, 255) << "row " << y;
  }
  for (int y : {10, 100, kHeight - 1}) EXPECT_EQ(255, Alpha(Pixel(200, y))) << "row " << y;
}

TEST_F(LayeredPaint, LayeredOpacityChangeRendersEverythingAgainWithTheRing) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  const DWORD ring = Pixel(200, 2);
  Pixel(200, 2) = 0x12345678;
  Pixel(200, 120) = 0x12345678;
  host().SetWindowAttribute(L"layeredopacity", L"200");
  EXPECT_EQ(200, host().LayeredOpacity());
  Tick();
  EXPECT_FALSE(host().IsLayeredChanged());
  EXPECT_EQ(kWhite, Pixel(200, 120));
  EXPECT_EQ(ring, Pixel(200, 2)) << "the ring is drawn again";
}

TEST_F(LayeredPaint, NativeChildWindowsArePrintedOpaqueAndDroppedOnceGone) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  HWND child = CreateBlueChild(window.Handle(), 100, 100, 50, 30);
  ASSERT_NE(nullptr, child);
  ASSERT_TRUE(host().AddNativeWindow(band, child));
  Tick();
  EXPECT_EQ(0xFF0000FFu, Pixel(100, 100));
  EXPECT_EQ(0xFF0000FFu, Pixel(149, 129));
  EXPECT_EQ(kWhite, Pixel(150, 130));
  ShowWindow(child, SW_HIDE);
  host().Invalidate();
  Tick();
  EXPECT_EQ(kWhite, Pixel(120, 110)) << "a hidden window is passed over";
  EXPECT_EQ(1, host().NativeWindowCount());
  DestroyWindow(child);
  host().Invalidate();
  Tick();
  EXPECT_EQ(0, host().NativeWindowCount());
  EXPECT_EQ(kWhite, Pixel(120, 110));
}

// Frames after the first hand the system only their painted rectangle. What the screen then
// shows must be what a frame sent whole shows: the changed places changed, every other pixel
// (the ring included) as before.
TEST_F(LayeredPaint, DirtyRectangleUpdatesShowWhatAWholeUpdateShows) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  CControlUI* bar = new CControlUI();
  bar->SetAttribute(L"bkcolor", L"#FF3C7DFF");
  bar->SetAttribute(L"padding", L"25,20,0,0");
  bar->SetFixedWidth(1);
  bar->SetFixedHeight(4);
  root->Add(bar);
  Tick();
  const std::vector<DWORD> before = ScreenPixels(window.Handle());
  ASSERT_EQ(static_cast<size_t>(kWidth * kHeight), before.size()) << "the screen cannot be read back";
  const int barY = 4 + 50 + 20 + 1;  // a row of the bar, in window coordinates
  ASSERT_EQ(0xFFFFFFu, before[barY * kWidth + 100]);

  // A bar widening tick by tick and a band changing colour: small dirty rectangles.
  for (int width = 4; width <= 160; width += 12) {
    bar->SetFixedWidth(width);
    Tick();
  }
  band->SetAttribute(L"bkcolor", L"#FF00A000");
  Tick();
  const std::vector<DWORD> partial = ScreenPixels(window.Handle());
  EXPECT_EQ(0x3C7DFFu, partial[barY * kWidth + 100]) << "the bar reached the screen";
  EXPECT_EQ(0x00A000u, partial[20 * kWidth + 200]) << "the band reached the screen";
  EXPECT_GT(CountDifferences(before, partial), 0);

  // The same frame sent whole.
  host().SetWindowAttribute(L"layeredopacity", L"255");
  Tick();
  const std::vector<DWORD> whole = ScreenPixels(window.Handle());
  EXPECT_EQ(0, CountDifferences(partial, whole));
}

// A redrawn ring replaces the old one instead of blending onto it. The explicit scale 0.96 is
// the automatic one for a 4-pixel ring, so the ring must come out the same.
TEST_F(LayeredPaint, RedrawnRingReplacesTheOldOne) {
  ASSERT_NO_FATAL_FAILURE(Open(L"4", L"#FFFFFFFF"));
  std::vector<DWORD> first;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kWidth; ++x) first.push_back(Pixel(x, y));
  host().SetWindowAttribute(L"shadowfocusscales", L"0.96");
  EXPECT_TRUE(host().IsShadowDirty());
  Tick();
  EXPECT_FALSE(host().IsShadowDirty());
  size_t i = 0;
  int differences = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < kWidth; ++x) differences += first[i++] != Pixel(x, y) ? 1 : 0;
  EXPECT_EQ(0, differences);
}

// ---- A back buffer of the size to paint ----

// Where the page after an old back buffer starts: a fault there is a write (or read) past it.
const char* g_guardStart = nullptr;
const char* g_guardCase = "";

// A first-chance handler for the paints below: the page after the buffer is not mapped, so a
// step that indexes the old buffer with the new size faults there. Nothing can be trusted after
// such a write: the run ends with a message instead of corrupting memory or waiting for a debugger.
LONG CALLBACK EndOnFaultPastTheBuffer(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2 && g_guardStart != nullptr) {
    const char* address = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    if (address >= g_guardStart && address < g_guardStart + 0x100000) {
      std::fprintf(stderr, "FAILED (%s): the paint touched %p, %u bytes past the back buffer\n", g_guardCase,
                   static_cast<const void*>(address), static_cast<unsigned>(address - g_guardStart));
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

// True when `end` starts a page that is not committed: any access there faults.
bool IsGuardedEnd(const char* end) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  MEMORY_BASIC_INFORMATION page = {};
  return reinterpret_cast<uintptr_t>(end) % system.dwPageSize == 0 &&
         VirtualQuery(end, &page, sizeof(page)) == sizeof(page) && page.State != MEM_COMMIT;
}

// The root hidden, a window grown: no layout releases the buffers, and the frame of the new
// size must not be composed in the buffer of the old one. 256 pixels make rows of 1 KiB, so the
// layered buffer of 256 x 200 ends exactly at a page boundary with nothing mapped behind it.
TEST(GrownWindow, HiddenRootPaintsIntoABufferOfTheNewSize) {
  struct Mode {
    const char* name;
    bool layered;
    bool opacityChanged;  // the frame clears the whole buffer first
  };
  const Mode modes[] = {{"layered", true, false}, {"layered, opacity changed", true, true}, {"opaque", false, false}};
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    HostWindow window;
    ASSERT_NE(nullptr, window.Create(256, 200));
    CPaintHost& host = window.host;
    if (mode.layered) {
      host.SetWindowAttribute(L"layeredimage", L"");
      host.SetWindowAttribute(L"shadowsize", L"4");
      host.SetWindowAttribute(L"nolayeredpadding", L"4,4,4,4");
    }
    CVerticalLayoutUI* root = new CVerticalLayoutUI();
    root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    host.AttachRoot(root);
    auto dirty = [&host] {
      const RECT rect = host.LayeredDirtyRect();
      return !IsRectEmpty(&rect);
    };
    auto paint = [&] {
      if (mode.layered) {
        for (int i = 0; i < 5 && dirty(); ++i) SendMessageW(window.Handle(), WM_TIMER, CPaintHost::kLayeredTimerId, 0);
      } else {
        InvalidateRect(window.Handle(), nullptr, FALSE);
        UpdateWindow(window.Handle());
      }
    };
    paint();
    ASSERT_EQ((SIZE{256, 200}), PaintHostTestAccess::BufferSize(host));
    if (mode.layered) {
      const char* end = reinterpret_cast<const char*>(PaintHostTestAccess::Pixels(host) + 256 * 200);
      ASSERT_TRUE(IsGuardedEnd(end)) << "the buffer must end where nothing is mapped";
      g_guardStart = end;
      g_guardCase = mode.name;
    }

    root->SetVisible(false);
    host.Invalidate();
    paint();
    SetWindowPos(window.Handle(), nullptr, 0, 0, 300, 260, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (mode.opacityChanged) host.SetWindowAttribute(L"layeredopacity", L"200");
    PVOID handler = AddVectoredExceptionHandler(1, EndOnFaultPastTheBuffer);
    paint();
    RemoveVectoredExceptionHandler(handler);
    g_guardStart = nullptr;
    EXPECT_EQ((SIZE{300, 260}), PaintHostTestAccess::BufferSize(host));

    // Shown again, the page fills the new size.
    root->SetVisible(true);
    paint();
    EXPECT_EQ((SIZE{300, 260}), PaintHostTestAccess::BufferSize(host));
    if (mode.layered) {
      DWORD* pixels = PaintHostTestAccess::Pixels(host);
      ASSERT_NE(nullptr, pixels);
      auto at = [pixels](int x, int y) { return pixels[static_cast<size_t>(260 - 1 - y) * 300 + x]; };
      EXPECT_EQ(kWhite, at(295, 255));
      EXPECT_EQ(kWhite, at(4, 4));
      EXPECT_GT(Alpha(at(150, 257)), 0) << "the ring at the new bottom edge";
      EXPECT_EQ(0, Alpha(at(299, 259)));
    }
  }
}

// ---- Changes that end in the frame of a fresh host ----

// The colour the printing child below prints itself in.
COLORREF g_printColour = RGB(255, 0, 0);

LRESULT CALLBACK ColourChildProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PRINTCLIENT) {
    RECT rect;
    GetClientRect(window, &rect);
    HBRUSH brush = CreateSolidBrush(g_printColour);
    FillRect(reinterpret_cast<HDC>(wParam), &rect, brush);
    DeleteObject(brush);
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

HWND CreateColourChild(HWND parent, int x, int y, int width, int height) {
  static ATOM atom = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ColourChildProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LayeredPaintColourChild";
    return RegisterClassW(&wc);
  }();
  if (atom == 0) return nullptr;
  return CreateWindowExW(0, L"LayeredPaintColourChild", L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                         nullptr, GetModuleHandleW(nullptr), nullptr);
}

// A layered page like LayeredPaint's, with a green spot under the band and, when asked, a
// printing child window over the page.
struct Page {
  struct Options {
    const wchar_t* shadow = L"4";
    bool spotVisible = true;
    POINT moveBy = {0, 0};
    bool child = false;
  };
  HostWindow window;
  CVerticalLayoutUI* root = nullptr;
  CControlUI* spot = nullptr;
  HWND child = nullptr;
  int layeredTicks = 0;

  void Open(const Options& o) {
    ASSERT_NE(nullptr, window.Create(kWidth, kHeight));
    window.beforeHost = [this](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
      if (msg == WM_TIMER && wParam == CPaintHost::kLayeredTimerId) ++layeredTicks;
      return false;
    };
    if (o.moveBy.x != 0 || o.moveBy.y != 0) Move(o.moveBy);
    CPaintHost& host = window.host;
    host.SetWindowAttribute(L"layeredimage", L"");
    host.SetWindowAttribute(L"shadowsize", o.shadow);
    host.SetWindowAttribute(L"nolayeredpadding", L"4,4,4,4");
    root = new CVerticalLayoutUI();
    root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    CControlUI* band = new CControlUI();
    band->SetAttribute(L"bkcolor", L"#FFFF0000");
    band->SetFixedHeight(50);
    root->Add(band);
    spot = new CControlUI();
    spot->ApplyAttributeList(L"bkcolor=\"#FF00A000\" height=\"20\" width=\"60\" padding=\"30,10,0,0\"");
    spot->SetVisible(o.spotVisible);
    root->Add(spot);
    ASSERT_TRUE(host.AttachRoot(root));
    if (o.child) {
      child = CreateColourChild(window.Handle(), 200, 120, 80, 60);
      ASSERT_NE(nullptr, child);
      ASSERT_TRUE(host.AddNativeWindow(band, child));
    }
    Settle();
  }
  void Move(POINT by) {
    RECT r;
    GetWindowRect(window.Handle(), &r);
    SetWindowPos(window.Handle(), nullptr, r.left + by.x, r.top + by.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Paints what is due, layered (the repaint timer) or not (WM_PAINT).
  void Settle() {
    for (int i = 0; i < 6; ++i) {
      SendMessageW(window.Handle(), WM_TIMER, CPaintHost::kLayeredTimerId, 0);
      PaintPending(window.Handle());
    }
  }
  ~Page() {
    if (IsWindow(window.Handle())) DestroyWindow(window.Handle());
  }
};

// After each change the screen shows what a fresh host, built with the final attributes, shows.
TEST(LayeredChanges, EndInTheFrameOfAFreshHost) {
  struct Case {
    const char* name;
    Page::Options start;
    std::function<void(Page&)> change;
    Page::Options fresh;
  };
  Page::Options ring4, ring12, hidden, moved, withChild, opaque;
  ring12.shadow = L"12";
  hidden.spotVisible = false;
  moved.moveBy = POINT{30, 20};
  withChild.child = true;
  const Case cases[] = {
      {"shadow 4 to 12", ring4, [](Page& p) { p.window.host.SetWindowAttribute(L"shadowsize", L"12"); }, ring12},
      {"shadow 12 to 4", ring12, [](Page& p) { p.window.host.SetWindowAttribute(L"shadowsize", L"4"); }, ring4},
      {"a hidden control", ring4, [](Page& p) { p.spot->SetVisible(false); }, hidden},
      {"a move", ring4, [](Page& p) { p.Move(POINT{30, 20}); }, moved},
      // The child prints itself anew, but only a corner of it lies in the dirty rectangle.
      {"a child printed beyond the dirty rectangle", withChild,
       [](Page& p) {
         g_printColour = RGB(0, 0, 255);
         RECT corner = {190, 110, 210, 130};
         p.window.host.Invalidate(corner);
       },
       withChild},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_printColour = RGB(255, 0, 0);
    std::vector<DWORD> changed;
    {
      Page page;
      ASSERT_NO_FATAL_FAILURE(page.Open(c.start));
      c.change(page);
      page.Settle();
      changed = ScreenPixels(page.window.Handle());
    }
    std::vector<DWORD> expected;
    {
      Page page;
      ASSERT_NO_FATAL_FAILURE(page.Open(c.fresh));
      expected = ScreenPixels(page.window.Handle());
    }
    ASSERT_EQ(static_cast<size_t>(kWidth * kHeight), expected.size()) << "the screen cannot be read back";
    EXPECT_EQ(0, CountDifferences(changed, expected));
  }
  g_printColour = RGB(255, 0, 0);
}

// Whole-window opacity after per-pixel alpha: the layered frame, its repaint timer and the
// shadow ring go, and the window shows what a host that never had them shows.
TEST(LayeredChanges, OpacityAfterPerPixelAlphaLeavesTheLayeredFrame) {
  std::vector<DWORD> switched;
  {
    Page page;
    ASSERT_NO_FATAL_FAILURE(page.Open(Page::Options()));
    page.window.host.SetWindowAttribute(L"opacity", L"255");
    EXPECT_FALSE(page.window.host.IsLayered());
    page.Settle();
    page.layeredTicks = 0;
    ASSERT_TRUE(PumpPastTimers(100));
    EXPECT_EQ(0, page.layeredTicks) << "the repaint timer was stopped";
    EXPECT_EQ(0, page.root->ItemRect().left) << "laid out again without the ring";
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(page.window.Handle(), nullptr, &alpha, &flags));
    EXPECT_EQ(255, alpha);
    switched = ScreenPixels(page.window.Handle());
  }
  std::vector<DWORD> expected;
  {
    HostWindow window;
    ASSERT_NE(nullptr, window.Create(kWidth, kHeight));
    CVerticalLayoutUI* root = new CVerticalLayoutUI();
    root->SetAttribute(L"bkcolor", L"#FFFFFFFF");
    CControlUI* band = new CControlUI();
    band->SetAttribute(L"bkcolor", L"#FFFF0000");
    band->SetFixedHeight(50);
    root->Add(band);
    CControlUI* spot = new CControlUI();
    spot->ApplyAttributeList(L"bkcolor=\"#FF00A000\" height=\"20\" width=\"60\" padding=\"30,10,0,0\"");
    root->Add(spot);
    window.host.SetWindowAttribute(L"opacity", L"255");
    ASSERT_TRUE(window.host.AttachRoot(root));
    PaintPending(window.Handle());
    expected = ScreenPixels(window.Handle());
    DestroyWindow(window.Handle());
  }
  ASSERT_EQ(static_cast<size_t>(kWidth * kHeight), expected.size());
  EXPECT_EQ(0, CountDifferences(switched, expected));
}

}  // namespace
