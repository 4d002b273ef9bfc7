// CPU baseline: a 408 x 238 layered window with per-pixel alpha that hands the whole window
// to UpdateLayeredWindow every 10 ms, 133 times (a bar's run), then closes itself. Each tick
// widens an opaque strip so that every update carries changed pixels.
#include <windows.h>

#include <cstdint>

namespace {

constexpr int kWidth = 408;
constexpr int kHeight = 238;
constexpr int kShadow = 4;  // translucent margin around the opaque body
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 10;
// At 10 ms a tick, the 133 ticks give about 1.33 s of updates; the 134th tick ends the run.
constexpr int kTicks = 133;

// Owned by wWinMain: the DIB section stays selected in the memory DC for the whole run.
struct Surface {
  // Points into the DIB section's bits: 32-bit pixels, top-down rows, so pixel (x, y) sits at y *
  // kWidth + x.
  HDC dc = nullptr;
  uint32_t* pixels = nullptr;
};

Surface g_surface;
int g_ticks = 0;

// UpdateLayeredWindow with AC_SRC_ALPHA takes premultiplied colour, so each channel is scaled by
// alpha / 255. For example, black at alpha 40 gives 0x28000000, and any colour at alpha 255 keeps
// its channels.
uint32_t Premultiplied(uint32_t rgb, uint32_t alpha) {
  const uint32_t r = ((rgb >> 16) & 0xFF) * alpha / 255;
  const uint32_t g = ((rgb >> 8) & 0xFF) * alpha / 255;
  const uint32_t b = (rgb & 0xFF) * alpha / 255;
  return (alpha << 24) | (r << 16) | (g << 8) | b;
}

void DrawBody() {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The body leaves a 4-pixel margin on every side, so it is 400 x 230 and the margin stays
      // translucent.
      const bool body = x >= kShadow && x < kWidth - kShadow && y >= kShadow && y < kHeight - kShadow;
      g_surface.pixels[y * kWidth + x] = body ? Premultiplied(0xFFFFFF, 255) : Premultiplied(0, 40);
    }
  }
}

void DrawBar(int ticks) {
  const int top = kHeight - 40;
  // The track is 408 - 60 = 348 pixels wide from x = 30. With integer division, tick 1 gives 2
  // pixels and tick 133 gives the full 348.
  const int width = (kWidth - 2 * 30) * ticks / kTicks;
  // Six rows, from 40 above the bottom edge (rows 198 to 203).
  for (int y = top; y < top + 6; ++y) {
    for (int x = 30; x < 30 + width; ++x) g_surface.pixels[y * kWidth + x] = Premultiplied(0x3C7DFF, 255);
  }
}

bool Present(HWND window) {
  RECT rect;
  GetWindowRect(window, &rect);
  POINT position = {rect.left, rect.top};
  SIZE size = {kWidth, kHeight};
  POINT source = {0, 0};
  // A constant alpha of 255 leaves the per-pixel alpha as it is.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return UpdateLayeredWindow(window, nullptr, &position, &size, g_surface.dc, &source, 0, &blend,
                             ULW_ALPHA) != FALSE;
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TIMER:
      // Ticks 1 to 133 draw; the next one stops the timer, and WM_DESTROY then ends the message
      // loop.
      if (++g_ticks > kTicks) {
        KillTimer(window, kTickTimer);
        DestroyWindow(window);
        return 0;
      }
      DrawBar(g_ticks);
      Present(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = L"MinimalLayeredWindow";
  if (!RegisterClassExW(&wc)) return 1;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kWidth;
  // Negative height makes the DIB top-down, matching the row order the draw functions use.
  info.bmiHeader.biHeight = -kHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return 1;
  g_surface.dc = CreateCompatibleDC(nullptr);
  // The previous object is kept so it can be selected back before the DC is deleted.
  HGDIOBJ previous = SelectObject(g_surface.dc, bitmap);
  g_surface.pixels = static_cast<uint32_t*>(bits);
  DrawBody();

  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND window = CreateWindowExW(WS_EX_LAYERED, wc.lpszClassName, L"Minimal Layered Window", WS_POPUP,
                                x, y, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  int result = 1;
  if (window) {
    ShowWindow(window, SW_SHOW);
    // A layered window shows nothing until its first UpdateLayeredWindow, so the body is presented
    // before the first tick.
    Present(window);
    SetTimer(window, kTickTimer, kTickMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    result = 0;
  }
  SelectObject(g_surface.dc, previous);
  DeleteDC(g_surface.dc);
  DeleteObject(bitmap);
  return result;
}
