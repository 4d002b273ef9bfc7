/*
 * Checks that the renderer gives back every GDI object it creates. DrawEverything makes each
 * drawing call of CRenderer once: images with and without corners, a spec image, colour fills,
 * gradients, lines, rectangles, plain text and markup in draw and calculate mode. The test runs
 * one warm-up round so one-time loads are done. It then takes the free GDI slots, the object count
 * and the host's font count. After a thousand more rounds, all three must be unchanged.
 */
#include <gtest/gtest.h>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/render/RenderTestImages.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::CUIString;
using SkinUI::ImageDrawSpec;
using namespace rendertest;

namespace {

// One of every drawing call, on the paths they can take.
void DrawEverything(HDC dc, CPaintHost& host, ImageDrawSpec& spec, const SkinUI::ImageData& image) {
  const RECT all = {0, 0, 120, 80};
  const RECT dest = {5, 5, 100, 70};
  // The source rectangle covers the whole image, taken from its own width and height.
  const RECT source = {0, 0, image.width, image.height};
  const RECT corners = {3, 3, 3, 3};
  const RECT none = {0, 0, 0, 0};
  // The four DrawImage calls differ in corner margins, the boolean after them, the alpha (200,
  // 255, 128) and the three trailing flags, so each set of arguments takes its own path.
  CRenderer::DrawImage(dc, image.bitmap, dest, all, source, corners, true, 200);
  CRenderer::DrawImage(dc, image.bitmap, dest, all, source, corners, false, 255, true, true, true);
  CRenderer::DrawImage(dc, image.bitmap, dest, all, source, none, false, 255, false, true, false);
  CRenderer::DrawImage(dc, image.bitmap, dest, all, source, none, true, 128, false, false, true);
  CRenderer::DrawImageSpec(dc, &host, all, all, spec);
  CRenderer::DrawColor(dc, dest, 0x80FF0000);
  CRenderer::DrawColor(dc, dest, 0xFF00FF00);
  CRenderer::DrawGradient(dc, dest, 0xFFFF0000, 0xFF0000FF, true, 16);
  CRenderer::DrawGradient(dc, dest, 0x80FF0000, 0x800000FF, false, 64);
  CRenderer::DrawLine(dc, dest, 2, 0xFF000000, PS_DOT);
  CRenderer::DrawRect(dc, dest, 1, 0xFF0000FF, PS_DASH);
  CRenderer::DrawRect(dc, dest, 3, 0xFF0000FF);
  CRenderer::DrawRoundRect(dc, dest, 2, 8, 8, 0xFF00FFFF);
  RECT text = dest;
  CRenderer::DrawPlainText(dc, &host, text, L"Plain & simple", 0xFF000000, -1, DT_WORDBREAK);
  RECT links[4];
  CUIString targets[4];
  int count = 4;
  text = dest;
  // count goes in as the room in links and targets and is overwritten with the number recorded, so
  // it is reset to 4 before the next call; text is reset because calculate mode rewrites the
  // rectangle.
  CRenderer::DrawHtmlText(dc, &host, text, L"{b}bold{/b} {a t}link{/a} {i}it{/i}{c #FF0000}red{/c}{s}sel{/s} long words",
                          0xFF000000, links, targets, count, -1, DT_WORDBREAK | DT_CENTER | DT_VCENTER);
  count = 4;
  text = dest;
  // Calculate mode with a described font, so the font lookup is also run on the path that draws
  // nothing.
  CRenderer::DrawHtmlText(dc, &host, text, L"{u}under{/u} {f Tahoma 12 italic}x{/f}", 0, links, targets, count, -1,
                          DT_CALCRECT);
}

}  // namespace

TEST(RendererResources, AThousandRoundsOfDrawingLeakNoGdiObject) {
  CPaintHost host;
  host.OwnResources().images.Insert(L"leak.png", MakeImage(12, 12, [](int x, int y) {
                                                   // The alpha byte grows with x + y, for example 220
                                                   // at (11, 11), and the low 24 bits stay fixed, so
                                                   // blending runs with many alpha values.
                                                   return static_cast<DWORD>((x + y) * 10) << 24 | 0x00A05020;
                                                 }).release());
  ImageDrawSpec spec;
  // release() hands the image to the host's table, so the name in the spec's file attribute
  // resolves to it.
  spec.SetAttributeText(L"file='leak.png' corner='2,2,2,2' fade='200'");
  PixelCanvas canvas(120, 80, 0xFFFFFFFF);

  const auto round = [&] {
    DrawEverything(canvas.Dc(), host, spec, *spec.image);
    // The second pass runs with the renderer's system entry points overridden to null, so the
    // other code paths are counted too; restoring them keeps later rounds and tests on the normal
    // paths.
    CRenderer::OverrideSystemEntryPoints(nullptr, nullptr);
    DrawEverything(canvas.Dc(), host, spec, *spec.image);
    CRenderer::RestoreSystemEntryPoints();
  };
  // The first round loads the image and registers the markup's fonts.
  const RECT all = {0, 0, 120, 80};
  ASSERT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &host, all, all, spec));
  round();
  // The baselines are taken only after a full round, so fonts registered and images loaded once
  // are not counted as leaks.
  const int fonts = host.OwnResources().fonts.GetSize();
  const int freeBefore = FreeGdiSlots();
  const int countBefore = GdiObjectCount();
  for (int i = 0; i < 1000; ++i) {
    round();
  }
  EXPECT_EQ(freeBefore, FreeGdiSlots());
  // A negative count skips this comparison; the free-slot check above still runs.
  if (countBefore >= 0) {
    EXPECT_EQ(countBefore, GdiObjectCount());
  }
  EXPECT_EQ(fonts, host.OwnResources().fonts.GetSize());
}
