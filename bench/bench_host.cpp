// Paint host at run time: one mouse move dispatched over a tree of 1,000 controls (the hit test
// runs through FindControl), and a repaint of a 400 x 230 client area with a small tree. Each is
// set against a floor measured in the same run: a bare window procedure answering the same
// message, and one whose WM_PAINT only copies a prepared buffer with BitBlt.
#include <windows.h>

#include <stdio.h>

#include "ui/controls/ContainerUI.h"
#include "ui/window/ControlUI.h"
#include "ui/window/PaintHost.h"
#include "ui/window/WindowWnd.h"

using namespace SkinUI;

namespace {

// This client size is shared by the floor window, both host windows and the widths of the trees.
const int kWidth = 400;
const int kHeight = 230;

double Now() {
  static LARGE_INTEGER frequency = {};
  if (frequency.QuadPart == 0) {
    QueryPerformanceFrequency(&frequency);
  }
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The host is attached on WM_CREATE before ProcessMessage runs, so the host also sees WM_CREATE.
// Every message goes to the host first, and only messages it does not handle reach the base class.
class HostWindow : public CWindowWnd {
public:
  const wchar_t* ClassName() const override { return L"BenchHostWindow"; }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      host.Attach(Handle());
    }
    LRESULT result = 0;
    if (host.ProcessMessage(msg, wParam, lParam, result)) {
      return result;
    }
    return CWindowWnd::OnMessage(msg, wParam, lParam);
  }
  // The host is public so that main can install roots and call ControlAt directly.
  CPaintHost host;
};

// The floor: answers mouse moves with nothing and paints by copying a prepared buffer.
HDC g_floorBuffer = nullptr;

// Returning 1 for WM_ERASEBKGND skips any background erase. WM_PAINT copies only the invalid
// rectangle, taken from the same coordinates in g_floorBuffer.
LRESULT CALLBACK FloorProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(window, &ps);
      BitBlt(hdc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
             ps.rcPaint.bottom - ps.rcPaint.top, g_floorBuffer, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
      EndPaint(window, &ps);
      return 0;
    }
    default:
      return DefWindowProcW(window, msg, wParam, lParam);
  }
}

// The control floats at the fixed offset (l, t) and is sized r - l by b - t; for example,
// Box(root, 370, 5, 395, 25, ...) gives 25 x 20 at (370, 5). The parent takes it through Add, and
// it is returned for further styling.
CControlUI* Box(CContainerUI* parent, int l, int t, int r, int b, DWORD color) {
  CControlUI* control = new CControlUI();
  control->SetFloat(true);
  control->SetFixedOffset(CUISize(l, t));
  control->SetFixedWidth(r - l);
  control->SetFixedHeight(b - t);
  control->SetBackgroundColor(color);
  parent->Add(control);
  return control;
}

// 40 rows of 25 controls of 16 x 5 pixels each, plus the row containers and the root.
CContainerUI* BigTree() {
  // The tree holds 1 root, 40 rows and 1,000 boxes, covering 400 x 200 pixels (25 × 16 by 40 × 5).
  // row*6 is at most 234 and is shifted into the second byte, while column*10 is at most 240 in
  // the low byte, so the two never overlap.
  CContainerUI* root = new CContainerUI();
  for (int row = 0; row < 40; ++row) {
    CContainerUI* line = new CContainerUI();
    line->SetFloat(true);
    line->SetFixedOffset(CUISize(0, row * 5));
    line->SetFixedWidth(kWidth);
    line->SetFixedHeight(5);
    root->Add(line);
    for (int column = 0; column < 25; ++column) {
      Box(line, column * 16, 0, column * 16 + 16, 5, 0xFF000000 | (row * 6 << 8) | (column * 10));
    }
  }
  return root;
}

// A window-sized tree like the uninstaller's: a background, a title bar, a logo, a bar and
// a few texts' places, with borders.
CContainerUI* SmallTree() {
  // The two boxes at y 170 to 174 overlap, the second covering the left part of the first.
  CContainerUI* root = new CContainerUI();
  root->SetBackgroundColor(0xFFFFFFFF);
  CControlUI* title = Box(root, 0, 0, kWidth, 30, 0xFF2050A0);
  title->SetBorderColor(0xFF101010);
  title->SetBorderSize(1);
  Box(root, 370, 5, 395, 25, 0xFFE0E0E0);
  Box(root, 150, 50, 250, 130, 0xFF3080F0);
  Box(root, 20, 170, 380, 174, 0xFFDDDDDD);
  Box(root, 20, 170, 200, 174, 0xFF30B060);
  Box(root, 20, 185, 300, 205, 0x80FFFFFF);
  Box(root, 320, 185, 380, 205, 0xFFF0F0F0);
  return root;
}

// One untimed warm-up call comes first. The figure is the average per call in nanoseconds, so any
// call that was slow is folded into the mean.
template <class Fn>
double PerCall(int count, Fn fn) {
  fn(0);  // warm
  const double start = Now();
  for (int i = 0; i < count; ++i) {
    fn(i);
  }
  return (Now() - start) / count * 1e9;
}

}  // namespace

int main() {
  CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));

  WNDCLASSW floorClass = {};
  floorClass.lpfnWndProc = FloorProc;
  floorClass.hInstance = GetModuleHandleW(nullptr);
  floorClass.lpszClassName = L"BenchFloorWindow";
  RegisterClassW(&floorClass);
  HWND floor = CreateWindowExW(0, L"BenchFloorWindow", L"floor", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  HDC screen = GetDC(floor);
  // The memory DC keeps its white bitmap selected for the whole run. floorOld is kept so that the
  // original object can be selected back before the bitmap and DC are deleted.
  g_floorBuffer = CreateCompatibleDC(screen);
  HBITMAP floorBitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
  HGDIOBJ floorOld = SelectObject(g_floorBuffer, floorBitmap);
  PatBlt(g_floorBuffer, 0, 0, kWidth, kHeight, WHITENESS);
  ReleaseDC(floor, screen);

  HostWindow big;
  big.CreateNative(nullptr, L"big", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight);
  CContainerUI* bigRoot = BigTree();
  big.host.AttachRoot(bigRoot);
  // This drains any pending paint before timing starts. A second UpdateWindow sends WM_PAINT only
  // if the update region is still not empty.
  UpdateWindow(big.Handle());
  UpdateWindow(big.Handle());

  HostWindow small;
  small.CreateNative(nullptr, L"small", WS_POPUP | WS_VISIBLE, 0, 0, 0, kWidth, kHeight);
  small.host.AttachRoot(SmallTree());
  UpdateWindow(small.Handle());
  UpdateWindow(small.Handle());

  // Moves walk over every control in turn, so each one changes the hovered control.
  const int moves = 50000;
  // Because 37 and 1000 share no factor, i = 0..999 visits every index once in a scattered order,
  // and consecutive indices never hit the same box. The point is the centre of a box: i = 1 gives
  // index 37, column 12 and row 1, so the point is (200, 7).
  auto movePoint = [](int i) {
    const int index = (i * 37) % 1000;
    return MAKELPARAM((index % 25) * 16 + 8, (index / 25) * 5 + 2);
  };
  // Floor and host calls alternate within each of three rounds, and the lowest per-call figure of
  // each is kept.
  double hostMove = 1e30, floorMove = 1e30, hostPaint = 1e30, floorPaint = 1e30;
  const int paints = 2000;
  for (int round = 0; round < 3; ++round) {
    // SendMessageW to a window of the same thread calls its procedure directly, so this times
    // dispatch without going through the message queue.
    const double f = PerCall(moves, [&](int i) { SendMessageW(floor, WM_MOUSEMOVE, 0, movePoint(i)); });
    const double h = PerCall(moves, [&](int i) { SendMessageW(big.Handle(), WM_MOUSEMOVE, 0, movePoint(i)); });
    const double fp = PerCall(paints, [&](int) {
      // Invalidating the whole client without erase, then calling UpdateWindow, forces one
      // synchronous WM_PAINT per call.
      InvalidateRect(floor, nullptr, FALSE);
      UpdateWindow(floor);
    });
    const double hp = PerCall(paints, [&](int) {
      InvalidateRect(small.Handle(), nullptr, FALSE);
      UpdateWindow(small.Handle());
    });
    floorMove = floorMove < f ? floorMove : f;
    hostMove = hostMove < h ? hostMove : h;
    floorPaint = floorPaint < fp ? floorPaint : fp;
    hostPaint = hostPaint < hp ? hostPaint : hp;
  }
  // (8, 2) is the centre of the first box in row 0. The result also decides the exit code.
  const bool hit = big.host.ControlAt(POINT{8, 2}) != nullptr;
  // This times the hit test alone: LOWORD and HIWORD unpack the same points, and no message is
  // dispatched.
  const double hitTest = PerCall(moves, [&](int i) {
    const LPARAM point = movePoint(i);
    big.host.ControlAt(POINT{LOWORD(point), HIWORD(point)});
  });
  // movePoint(5) is always index 185, column 10 and row 7, so the point is (168, 37). After the
  // warm-up call, the hovered control never changes.
  const double sameMove = PerCall(moves, [&](int) { SendMessageW(big.Handle(), WM_MOUSEMOVE, 0, movePoint(5)); });
  const double keyState = PerCall(moves, [&](int) { CurrentKeyState(); });
  // This is the floor for CurrentKeyState: one call filling all 256 key bytes.
  const double keyboard = PerCall(moves, [&](int) {
    BYTE keys[256];
    GetKeyboardState(keys);
  });

  printf("mouse move over 1,000 controls (hit test through FindControl): %8.0f ns\n", hostMove);
  printf("  floor, bare window procedure answering WM_MOUSEMOVE:          %8.0f ns\n", floorMove);
  printf("  ratio: %.1fx (hit test found a control: %s)\n", hostMove / floorMove, hit ? "yes" : "no");
  printf("  of which the hit test alone (ControlAt):                     %8.0f ns\n", hitTest);
  printf("  a move that stays over the same control:                      %8.0f ns\n", sameMove);
  printf("  the key state every event carries (CurrentKeyState):         %8.0f ns\n", keyState);
  printf("  one GetKeyboardState call, the floor of that:                 %8.0f ns\n", keyboard);
  printf("paint of 400 x 230 with a small tree through the back buffer:  %8.0f ns\n", hostPaint);
  printf("  floor, bare WM_PAINT copying a prepared buffer with BitBlt:   %8.0f ns\n", floorPaint);
  printf("  ratio: %.1fx\n", hostPaint / floorPaint);

  // Teardown selects the original object back into the buffer DC before the bitmap and DC are
  // freed, and destroys the floor window last.
  DestroyWindow(small.Handle());
  DestroyWindow(big.Handle());
  SelectObject(g_floorBuffer, floorOld);
  DeleteObject(floorBitmap);
  DeleteDC(g_floorBuffer);
  DestroyWindow(floor);
  // The exit code is 1 when ControlAt found nothing at the probe point.
  return hit ? 0 : 1;
}
