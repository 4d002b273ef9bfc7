// Cost per call of drawing the uninstaller's own images and its background fill, against a
// plain AlphaBlend of the same pixels measured in the same run (the floor).
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ui/render/ImageAttributeText.h"
#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::ImageData;
using SkinUI::ImageDrawSpec;

namespace {

// The close button's look: a soft white cross on a translucent red plate, 46 x 32.
DWORD ButtonPixel(int x, int y) {
  const double dx = x - 22.5;
  const double dy = y - 15.5;
  const double cross = std::min(std::fabs(dx - dy), std::fabs(dx + dy)) / std::sqrt(2.0);
  const bool inCross = std::fabs(dx) < 6 && std::fabs(dy) < 6;
  const int alpha = inCross ? std::max(0, std::min(255, static_cast<int>(255 * (1.6 - cross)))) : 40;
  return static_cast<DWORD>(alpha) << 24 | (inCross ? 0xFFFFFF : 0xF0543F);
}

// The logo's look: an opaque disc with an anti-aliased rim on a transparent square, 124 x 124.
DWORD LogoPixel(int x, int y) {
  const double r = std::sqrt((x - 61.5) * (x - 61.5) + (y - 61.5) * (y - 61.5));
  const int alpha = std::max(0, std::min(255, static_cast<int>(255 * (60.0 - r))));
  return static_cast<DWORD>(alpha) << 24 | static_cast<DWORD>(0x20 + x) << 16 | static_cast<DWORD>(0x40 + y) << 8 | 0xC0;
}

ImageData* MakeImage(int width, int height, DWORD (*pixel)(int, int)) {
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[static_cast<size_t>(y) * width + x] = pixel(x, y);
    }
  }
  return CRenderer::LoadImageFromPixels(pixels.data(), width, height);
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Nanoseconds per call of one timed batch.
double Batch(const std::function<void()>& call, int calls) {
  const double start = Now();
  for (int i = 0; i < calls; ++i) {
    call();
  }
  return (Now() - start) * 1e9 / calls;
}

struct Figures {
  double floor;
  double ours;
};

// Floor and ours in alternating batches, so that both see the same machine; medians of each.
Figures Measure(const std::function<void()>& floor, const std::function<void()>& ours) {
  for (int i = 0; i < 200; ++i) {
    floor();
    ours();
  }
  // Batches of about 20 ms.
  const double probe = Batch(floor, 200);
  const int calls = std::max(50, static_cast<int>(20e6 / std::max(probe, 1.0)));
  std::vector<double> floors;
  std::vector<double> ourTimes;
  for (int round = 0; round < 15; ++round) {
    floors.push_back(Batch(floor, calls));
    ourTimes.push_back(Batch(ours, calls));
  }
  std::sort(floors.begin(), floors.end());
  std::sort(ourTimes.begin(), ourTimes.end());
  return Figures{floors[floors.size() / 2], ourTimes[ourTimes.size() / 2]};
}

void Report(const char* what, const Figures& figures) {
  printf("%-44s %9.0f ns %9.0f ns %6.2f\n", what, figures.floor, figures.ours, figures.ours / figures.floor);
}

}  // namespace

int main() {
  CPaintHost host;
  ImageData* button = MakeImage(46, 32, ButtonPixel);
  ImageData* logo = MakeImage(124, 124, LogoPixel);
  if (button == nullptr || logo == nullptr) {
    printf("bench_render: images could not be made\n");
    return 1;
  }
  host.OwnResources().images.Insert(L"img/close.png", button);  // the host owns them now
  host.OwnResources().images.Insert(L"img/logo4.png", logo);

  // The window's back buffer: 408 x 238, 32 bits, as the layered paint uses it.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 408;
  info.bmiHeader.biHeight = 238;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP buffer = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previousBuffer = SelectObject(target, buffer);

  // The floor's own source DC, made once, with its own copy of each image already selected (a
  // bitmap can be selected into one DC at a time).
  HDC source = CreateCompatibleDC(target);
  ImageData* floorButton = MakeImage(46, 32, ButtonPixel);
  ImageData* floorLogo = MakeImage(124, 124, LogoPixel);
  const HGDIOBJ sourceDefault = SelectObject(source, floorButton->bitmap);
  CRenderer::AlphaBlendProc alphaBlend = CRenderer::AlphaBlendEntry();
  const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const RECT all = {0, 0, 408, 238};

  printf("bench_render: per call; floor = AlphaBlend of the same pixels from a prepared DC\n");
  printf("%-44s %12s %12s %6s\n", "", "floor", "ours", "ratio");

  ImageDrawSpec buttonSpec;
  buttonSpec.SetAttributeText(L"img/close.png");
  const RECT buttonRect = {358, 4, 404, 36};
  CRenderer::DrawImageSpec(target, &host, buttonRect, all, buttonSpec);
  Report("close button 46 x 32, DrawImageSpec", Measure(
      [&] { alphaBlend(target, 358, 4, 46, 32, source, 0, 0, 46, 32, blend); },
      [&] { CRenderer::DrawImageSpec(target, &host, buttonRect, all, buttonSpec); }));

  // For comparison: the raw call on a bitmap no DC keeps, which selects it into a DC of its own.
  ImageData* loose = MakeImage(46, 32, ButtonPixel);
  const RECT buttonSource = {0, 0, 46, 32};
  const RECT noCorners = {0, 0, 0, 0};
  Report("close button 46 x 32, DrawImage, own DC", Measure(
      [&] { alphaBlend(target, 358, 4, 46, 32, source, 0, 0, 46, 32, blend); },
      [&] { CRenderer::DrawImage(target, loose->bitmap, buttonRect, all, buttonSource, noCorners, true); }));
  CRenderer::FreeImageData(loose, true);

  ImageDrawSpec logoSpec;
  logoSpec.SetAttributeText(L"img/logo4.png");
  const RECT logoRect = {142, 47, 266, 171};
  CRenderer::DrawImageSpec(target, &host, logoRect, all, logoSpec);
  SelectObject(source, floorLogo->bitmap);
  Report("logo 124 x 124, DrawImageSpec", Measure(
      [&] { alphaBlend(target, 142, 47, 124, 124, source, 0, 0, 124, 124, blend); },
      [&] { CRenderer::DrawImageSpec(target, &host, logoRect, all, logoSpec); }));

  // The background: one opaque colour over the 400 x 230 content, drawn by DrawColor as a
  // one-pixel bitmap stretched by AlphaBlend.
  ImageData* pixel = MakeImage(1, 1, [](int, int) -> DWORD { return 0xFFFFFFFF; });
  SelectObject(source, pixel->bitmap);
  const RECT fill = {4, 4, 404, 234};
  Report("fill 400 x 230, DrawColor", Measure(
      [&] { alphaBlend(target, 4, 4, 400, 230, source, 0, 0, 1, 1, blend); },
      [&] { CRenderer::DrawColor(target, fill, 0xFFFFFFFF); }));

  SelectObject(source, sourceDefault);
  DeleteDC(source);
  CRenderer::FreeImageData(pixel, true);
  CRenderer::FreeImageData(floorButton, true);
  CRenderer::FreeImageData(floorLogo, true);
  SelectObject(target, previousBuffer);
  DeleteObject(buffer);
  DeleteDC(target);
  return 0;
}
