// Start-up baseline: the least a Win32 program does to put a 408 x 238 window on screen.
// It paints once, then closes itself a moment later so that runs follow one another.
//   minimal_window SECONDS   keeps its window hidden for SECONDS instead: a program that holds
//                            Wine's desktop between the measured runs (Wine closes the desktop
//                            process soon after the last program using it has ended).
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 408;
constexpr int kHeight = 238;
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseAfterMs = 300;

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      EndPaint(window, &paint);
      SetTimer(window, kCloseTimer, kCloseAfterMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
  const long holdSeconds = commandLine ? std::wcstol(commandLine, nullptr, 10) : 0;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = L"MinimalWindow";
  if (!RegisterClassExW(&wc)) return 1;

  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"Minimal Window", WS_POPUP, x, y, kWidth,
                                kHeight, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  if (holdSeconds > 0) {
    SetTimer(window, kCloseTimer, static_cast<UINT>(holdSeconds < 3600 ? holdSeconds : 3600) * 1000, nullptr);
  } else {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
