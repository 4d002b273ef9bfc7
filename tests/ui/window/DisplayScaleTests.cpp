// Display scale: a host at 96, 144 and 192 DPI in real windows. A window "started at" a DPI is a
// second run of this executable with HKCU\Control Panel\Desktop "LogPixels" set to it (the
// system reads it when a process starts; the Wine tests hold the prefix one at a time); a DPI
// change is the WM_DPICHANGED the system sends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/PaintHostTestAccess.h"
#include "tests/ui/window/HostTestSupport.h"
#include "ui/controls/ButtonUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/LabelUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/render/ImageData.h"

using namespace SkinUI;
using namespace hosttest;
using rendertest::ChannelDistance;
using rendertest::PixelCanvas;

namespace {

const wchar_t kOutVariable[] = L"QV_DPI_SCENE_OUT";

// ---- Images the scene draws, written as PNG files ----

// A shape over the unit square, 4 x 4 samples a pixel; `color` is premultiplied where covered.
void Draw(PixelCanvas& canvas, const std::function<bool(double, double)>& inside, DWORD color) {
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          hits += inside((x + (sx + 0.5) / 4) / canvas.Width(), (y + (sy + 0.5) / 4) / canvas.Height()) ? 1 : 0;
        }
      }
      if (hits == 0) continue;
      const int a = rendertest::Alpha(color) * hits / 16;
      const auto ch = [&](int c) { return static_cast<DWORD>(c * a / 255); };
      canvas.Set(x, y, (static_cast<DWORD>(a) << 24) | (ch(rendertest::Red(color)) << 16) |
                           (ch(rendertest::Green(color)) << 8) | ch(rendertest::Blue(color)));
    }
  }
}

bool Cross(double x, double y) {
  const double dx = (x - 0.5) * 46 / 32;
  const double dy = y - 0.5;
  if (std::fabs(dx) > 0.17 || std::fabs(dy) > 0.17) return false;
  return std::fabs(dx - dy) / std::sqrt(2.0) <= 0.03 || std::fabs(dx + dy) / std::sqrt(2.0) <= 0.03;
}

bool Ring(double x, double y) {
  const double d = std::hypot(x - 0.5, y - 0.5);
  return d >= 0.25 && d <= 0.4;
}

bool WriteImage(const std::wstring& path, int width, int height, bool (*shape)(double, double), DWORD color) {
  PixelCanvas canvas(width, height, 0);
  Draw(canvas, shape, color);
  return canvas.SavePng(path);
}

// The scene's images: the close glyph at 1x and 2x, the logo at 1x only (enlarged by the host).
const std::wstring& ImageFolder() {
  static const std::wstring folder = [] {
    const std::wstring path = rendertest::ExecutableFolder() + L"dpi-images\\";
    CreateDirectoryW(path.c_str(), nullptr);
    WriteImage(path + L"close.png", 46, 32, Cross, 0xFF707070);
    WriteImage(path + L"close@2x.png", 92, 64, Cross, 0xFF707070);
    WriteImage(path + L"logo.png", 62, 62, Ring, 0xFF1E63D6);
    return path;
  }();
  return folder;
}

// ---- The scene: the uninstaller's window as the layout has it ----

struct Scene {
  HostWindow window;
  CVerticalLayoutUI* root = nullptr;
  CLabelUI* title = nullptr;
  CButtonUI* close = nullptr;
  CControlUI* logo = nullptr;

  // Builds and paints; `shadow` is the Window's shadow size.
  void Open(const wchar_t* shadow = L"4") {
    CPaintHost::SetResourceFolder(ImageFolder().c_str());
    ASSERT_NE(nullptr, window.Create(408, 238));
    CPaintHost& host = window.host;
    host.SetWindowAttribute(L"size", L"408,238");
    host.SetWindowAttribute(L"caption", L"0,0,0,32");
    host.SetWindowAttribute(L"layeredimage", L"");
    host.SetWindowAttribute(L"shadowsize", shadow);
    host.SetWindowAttribute(L"nolayeredpadding", L"4,4,4,4");
    host.SetDefaultFont(L"Tahoma", 14, false, false, false, false);
    root = new CVerticalLayoutUI();
    root->ApplyAttributeList(L"width=\"400\" height=\"230\" bkcolor=\"#FFFFFFFF\" bordersize=\"1\" "
                             L"bordercolor=\"#FFC0C0C0\"");
    CHorizontalLayoutUI* bar = new CHorizontalLayoutUI();
    bar->ApplyAttributeList(L"height=\"32\"");
    title = new CLabelUI();
    title->ApplyAttributeList(L"name=\"title\" text=\"Quorvex VPN Uninstall\" textpadding=\"10,0,0,0\"");
    close = new CButtonUI();
    close->ApplyAttributeList(L"name=\"close_btn\" width=\"46\" height=\"32\" normalimage=\"close.png\"");
    bar->Add(title);
    bar->Add(close);
    root->Add(bar);
    CControlUI* line = new CControlUI();
    line->ApplyAttributeList(L"height=\"1\" bkcolor=\"#FFF0543F\" padding=\"2,0,2,0\"");
    root->Add(line);
    logo = new CControlUI();
    logo->ApplyAttributeList(L"padding=\"138,10,0,0\" width=\"124\" height=\"124\" bkimage=\"logo.png\"");
    root->Add(logo);
    CLabelUI* percent = new CLabelUI();
    percent->ApplyAttributeList(L"text=\"42%\" align=\"right\" height=\"30\" textcolor=\"#FFF0543F\" "
                                L"textpadding=\"0,0,20,0\"");
    root->Add(percent);
    ASSERT_TRUE(host.AttachRoot(root));
    ASSERT_TRUE(PaintAll());
  }
  // Paints what is dirty, the way the layered repaint timer does, until nothing is left.
  bool PaintAll() {
    for (int i = 0; i < 8; ++i) {
      SendMessageW(window.Handle(), WM_TIMER, CPaintHost::kLayeredTimerId, 0);
      const RECT dirty = window.host.LayeredDirtyRect();
      if (PaintHostTestAccess::Pixels(window.host) != nullptr && IsRectEmpty(&dirty)) return true;
    }
    return false;
  }
  SIZE WindowSize() const {
    RECT r;
    GetWindowRect(window.Handle(), &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
};

// A layered frame, top-down, as the back buffer holds it (premultiplied 0xAARRGGBB).
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Frame TakeFrame(CPaintHost& host) {
  Frame frame;
  const SIZE size = PaintHostTestAccess::BufferSize(host);
  const DWORD* bits = PaintHostTestAccess::Pixels(host);
  if (bits == nullptr) return frame;
  frame.width = size.cx;
  frame.height = size.cy;
  for (int y = 0; y < size.cy; ++y) {
    const DWORD* row = bits + static_cast<size_t>(size.cy - 1 - y) * size.cx;  // bottom-up
    frame.pixels.insert(frame.pixels.end(), row, row + size.cx);
  }
  return frame;
}

// What a scene started at some DPI reports: its measures, then its frame.
struct SceneReport {
  UINT dpi = 0;
  SIZE window = {};
  RECT closeButton = {};
  int ring = 0;
  RECT caption = {};
  bool captionHitsTitle = false;  // the last pixel row of the band lies on the title
  Frame frame;
};

bool WriteReport(const std::wstring& path, const SceneReport& r) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f == nullptr) return false;
  const int head[] = {static_cast<int>(r.dpi), r.window.cx, r.window.cy, r.closeButton.left, r.closeButton.top,
                      r.closeButton.right, r.closeButton.bottom, r.ring, r.caption.left, r.caption.top,
                      r.caption.right, r.caption.bottom, r.captionHitsTitle ? 1 : 0, r.frame.width, r.frame.height};
  bool ok = fwrite(head, sizeof(head), 1, f) == 1;
  ok = ok && fwrite(r.frame.pixels.data(), sizeof(DWORD), r.frame.pixels.size(), f) == r.frame.pixels.size();
  return fclose(f) == 0 && ok;
}

bool ReadReport(const std::wstring& path, SceneReport& r) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) return false;
  int head[15] = {};
  bool ok = fread(head, sizeof(head), 1, f) == 1 && head[13] > 0 && head[14] > 0 && head[13] < 10000 &&
            head[14] < 10000;
  if (ok) {
    r.dpi = static_cast<UINT>(head[0]);
    r.window = SIZE{head[1], head[2]};
    r.closeButton = RECT{head[3], head[4], head[5], head[6]};
    r.ring = head[7];
    r.caption = RECT{head[8], head[9], head[10], head[11]};
    r.captionHitsTitle = head[12] != 0;
    r.frame.width = head[13];
    r.frame.height = head[14];
    r.frame.pixels.resize(static_cast<size_t>(head[13]) * head[14]);
    ok = fread(r.frame.pixels.data(), sizeof(DWORD), r.frame.pixels.size(), f) == r.frame.pixels.size();
  }
  fclose(f);
  return ok;
}

SceneReport Measure(Scene& scene) {
  SceneReport r;
  CPaintHost& host = scene.window.host;
  r.dpi = host.Dpi();
  r.window = scene.WindowSize();
  r.closeButton = scene.close->PixelRect();
  r.ring = scene.root->PixelRect().left;
  r.caption = host.ToPixels(host.CaptionRect());
  r.captionHitsTitle = host.ControlAt(POINT{r.ring + 20, r.caption.bottom - 1}) == scene.title;
  r.frame = TakeFrame(host);
  return r;
}

// Sets "LogPixels" for the processes started from now on; the old value comes back with the
// object.
class LogPixels {
public:
  explicit LogPixels(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &m_key, nullptr) != ERROR_SUCCESS) {
      m_key = nullptr;
      return;
    }
    DWORD size = sizeof(m_old);
    DWORD type = 0;
    m_had = RegQueryValueExW(m_key, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&m_old), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD;
    m_set = RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi)) ==
            ERROR_SUCCESS;
  }
  ~LogPixels() {
    if (m_key == nullptr) return;
    if (m_had) {
      RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof(m_old));
    } else {
      RegDeleteValueW(m_key, L"LogPixels");
    }
    RegCloseKey(m_key);
  }
  bool IsSet() const { return m_set; }

private:
  HKEY m_key = nullptr;
  DWORD m_old = 0;
  bool m_had = false;
  bool m_set = false;
};

// Runs this executable's scene case in a new process started at `dpi` and reads its report.
bool SceneStartedAt(DWORD dpi, SceneReport& report) {
  LogPixels logPixels(dpi);
  if (!logPixels.IsSet()) return false;
  wchar_t own[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, own, MAX_PATH);
  const wchar_t* name = wcsrchr(own, L'\\');
  const std::wstring exe = rendertest::ExecutableFolder() + (name != nullptr ? name + 1 : own);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring out = std::wstring(temp) + L"dpi-scene-" + std::to_wstring(dpi) + L".bin";
  DeleteFileW(out.c_str());
  std::wstring command = L"\"" + exe +
                         L"\" --gtest_also_run_disabled_tests --gtest_filter=DisplayScaleChild.DISABLED_Scene";
  SetEnvironmentVariableW(kOutVariable, out.c_str());
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  const BOOL started =
      CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(kOutVariable, nullptr);
  if (!started) return false;
  const DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  const bool ok = waited == WAIT_OBJECT_0 && code == 0 && ReadReport(out, report);
  DeleteFileW(out.c_str());
  return ok;
}

// Mean channel difference of `big` reduced by 2 with a box filter against `small`.
double BoxReducedDifference(const Frame& big, const Frame& small) {
  double total = 0;
  for (int y = 0; y < small.height; ++y) {
    for (int x = 0; x < small.width; ++x) {
      const DWORD quad[4] = {big.At(2 * x, 2 * y), big.At(2 * x + 1, 2 * y), big.At(2 * x, 2 * y + 1),
                             big.At(2 * x + 1, 2 * y + 1)};
      for (int shift = 0; shift < 32; shift += 8) {
        int sum = 0;
        for (DWORD p : quad) sum += static_cast<int>((p >> shift) & 0xFF);
        total += std::abs((sum + 2) / 4 - static_cast<int>((small.At(x, y) >> shift) & 0xFF));
      }
    }
  }
  return total / (4.0 * small.width * small.height);
}

// Pixels of `area` (in `big`'s pixels) where `big` and a nearest-neighbour 2x enlargement of
// `small` differ by more than a quarter of the range in some channel.
int DifferencesFromStretched(const Frame& big, const Frame& small, const RECT& area) {
  int count = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      count += ChannelDistance(big.At(x, y), small.At(x / 2, y / 2)) > 64 ? 1 : 0;
    }
  }
  return count;
}

int CountDifferent(const Frame& a, const Frame& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i] ? 1 : 0;
  return count;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The scenes started at 96, 144 and 192 DPI, once for every test of the file.
const SceneReport* StartedScene(DWORD dpi) {
  static std::vector<std::pair<DWORD, SceneReport>> reports;
  for (const auto& entry : reports) {
    if (entry.first == dpi) return &entry.second;
  }
  SceneReport report;
  if (!SceneStartedAt(dpi, report)) return nullptr;
  reports.emplace_back(dpi, report);
  return &reports.back().second;
}

}  // namespace

// The case the scenes run in, in a process of their own (see SceneStartedAt).
TEST(DisplayScaleChild, DISABLED_Scene) {
  wchar_t out[MAX_PATH] = {};
  if (GetEnvironmentVariableW(kOutVariable, out, MAX_PATH) == 0) GTEST_SKIP() << "run by DisplayScale cases";
  Scene scene;
  ASSERT_NO_FATAL_FAILURE(scene.Open());
  ASSERT_TRUE(WriteReport(out, Measure(scene)));
}

// Window, close button, shadow ring and caption band at the logical values times the scale,
// for windows started at each DPI.
TEST(DisplayScale, StartedWindowsScaleEveryLayoutValue) {
  struct Case {
    DWORD dpi;
    double scale;
  };
  const Case cases[] = {{96, 1.0}, {144, 1.5}, {192, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("LogPixels " + std::to_string(c.dpi));
    const SceneReport* r = StartedScene(c.dpi);
    ASSERT_NE(nullptr, r) << "the scene ran in a process started at this DPI";
    ASSERT_EQ(c.dpi, r->dpi) << "the host took the DPI the system gave its window";
    const auto closeTo = [&](double logical, long pixels, const char* what) {
      EXPECT_LE(std::fabs(logical * c.scale - pixels), 1.0) << what << ": " << pixels << " for " << logical;
    };
    closeTo(408, r->window.cx, "window width");
    closeTo(238, r->window.cy, "window height");
    closeTo(4, r->ring, "shadow ring");
    // The close button: right-aligned in the 400-wide page, 46 x 32.
    closeTo(4 + 400 - 46, r->closeButton.left, "close button left");
    closeTo(4, r->closeButton.top, "close button top");
    closeTo(4 + 400, r->closeButton.right, "close button right");
    closeTo(4 + 32, r->closeButton.bottom, "close button bottom");
    closeTo(32, r->caption.bottom, "caption band");
    EXPECT_TRUE(r->captionHitsTitle) << "hit testing follows the pixel rectangles";
    EXPECT_EQ(r->window.cx, r->frame.width);
    EXPECT_EQ(r->window.cy, r->frame.height);
  }
}

// Drawn again at 192, not stretched: reduced 2x with a box filter it is close to the 96 frame,
// while along the text and the glyph it differs from the 96 frame enlarged pixel by pixel.
TEST(DisplayScale, AtTwiceTheDpiTheFrameIsDrawnAgainNotStretched) {
  const SceneReport* at96 = StartedScene(96);
  const SceneReport* at192 = StartedScene(192);
  ASSERT_NE(nullptr, at96);
  ASSERT_NE(nullptr, at192);
  ASSERT_EQ(at96->frame.width * 2, at192->frame.width);
  ASSERT_EQ(at96->frame.height * 2, at192->frame.height);
  EXPECT_LT(BoxReducedDifference(at192->frame, at96->frame), 6.0);
  // The title band: the text and the close glyph.
  const RECT band = {0, 8, at192->frame.width, 72};
  EXPECT_GT(DifferencesFromStretched(at192->frame, at96->frame, band), 150);
}

// A synthetic WM_DPICHANGED from 96 to 192 ends in the suggested rectangle with the frame of a
// window started at 192.
TEST(DisplayScale, DpiChangeEndsInTheSuggestedRectangleWithTheFrameOfAStartedWindow) {
  const SceneReport* at192 = StartedScene(192);
  ASSERT_NE(nullptr, at192);
  Scene scene;
  ASSERT_NO_FATAL_FAILURE(scene.Open());
  ASSERT_EQ(96u, scene.window.host.Dpi());
  RECT suggested = {50, 60, 50 + at192->window.cx, 60 + at192->window.cy};
  SendMessageW(scene.window.Handle(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  ASSERT_TRUE(scene.PaintAll());
  RECT now;
  GetWindowRect(scene.window.Handle(), &now);
  EXPECT_EQ(Describe(suggested), Describe(now));
  EXPECT_EQ(192u, scene.window.host.Dpi());
  const SceneReport changed = Measure(scene);
  EXPECT_EQ(Describe(at192->closeButton), Describe(changed.closeButton));
  EXPECT_EQ(at192->ring, changed.ring);
  EXPECT_EQ(0, CountDifferent(at192->frame, changed.frame)) << "pixels unlike the started window's";
}

// Variants in the folder: the nearest at or above the scale, used as it is when its size fits
// and reduced otherwise; without one, the 1x image enlarged with a filter (no repeated pixels).
TEST(DisplayScale, ImagesComeFromTheNearestVariantOrAreScaledSmoothly) {
  rendertest::PixelCanvas twoColours(4, 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) twoColours.Set(x, y, x < 2 ? 0xFFFF0000 : 0xFF0000FF);
  }
  const std::wstring folder = ImageFolder();
  ASSERT_TRUE(twoColours.SavePng(folder + L"plain.png"));
  ASSERT_TRUE(twoColours.SavePng(folder + L"pair.png"));
  ASSERT_TRUE(twoColours.SavePng(folder + L"both.png"));
  PixelCanvas green(8, 8, 0xFF00FF00);
  PixelCanvas yellow(6, 6, 0xFFFFFF00);
  ASSERT_TRUE(green.SavePng(folder + L"pair@2x.png"));
  ASSERT_TRUE(green.SavePng(folder + L"both@2x.png"));
  ASSERT_TRUE(yellow.SavePng(folder + L"both@1.5x.png"));
  CPaintHost::SetResourceFolder(folder.c_str());

  HostWindow window;
  ASSERT_NE(nullptr, window.Create(100, 100));
  CPaintHost& host = window.host;
  struct Case {
    UINT dpi;
    const wchar_t* name;
    int size;
    DWORD centre;  // the colour in the middle; 0: the 1x image's two colours, blended between them
  };
  const Case cases[] = {
      {192, L"pair.png", 8, 0xFF00FF00},   {144, L"pair.png", 6, 0xFF00FF00},   {192, L"both.png", 8, 0xFF00FF00},
      {144, L"both.png", 6, 0xFFFFFF00},   {192, L"plain.png", 8, 0},           {144, L"plain.png", 6, 0},
      {96, L"pair.png", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " " + std::string(c.name, c.name + wcslen(c.name)));
    RECT rect;
    GetWindowRect(window.Handle(), &rect);
    SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&rect));
    ImageData* base = host.FindImageOrLoad(c.name, nullptr, 0, false);
    ASSERT_NE(nullptr, base);
    ImageData* drawn = host.ImageAtDpi(c.name, base);
    ASSERT_NE(nullptr, drawn);
    EXPECT_EQ(c.size, drawn->width);
    EXPECT_EQ(c.size, drawn->height);
    EXPECT_EQ(drawn, host.ImageAtDpi(c.name, base)) << "made once per DPI";
    const auto at = [&](int x, int y) {
      DWORD p;
      memcpy(&p, drawn->bits + (static_cast<size_t>(y) * drawn->width + x) * 4, 4);
      return p;
    };
    if (c.centre != 0) {
      EXPECT_EQ(rendertest::Hex(c.centre), rendertest::Hex(at(c.size / 2, c.size / 2)));
      continue;
    }
    EXPECT_EQ(rendertest::Hex(0xFFFF0000), rendertest::Hex(at(0, 1)));
    EXPECT_EQ(rendertest::Hex(0xFF0000FF), rendertest::Hex(at(c.size - 1, 1)));
    if (c.dpi == 96) continue;
    // Next to the edge the colours mix; a nearest-neighbour enlargement would only repeat them.
    const DWORD left = at(c.size / 2 - 1, 1);
    const DWORD right = at(c.size / 2, 1);
    EXPECT_TRUE(rendertest::Red(left) > 0 && rendertest::Blue(left) > 0) << rendertest::Hex(left);
    EXPECT_TRUE(rendertest::Red(right) > 0 && rendertest::Blue(right) > 0) << rendertest::Hex(right);
    EXPECT_EQ(0xFF, rendertest::Alpha(left)) << "opaque stays opaque";
  }
}
