/*
 * Draws images and fills through CRenderer onto PixelCanvas surfaces and checks the result pixel
 * by pixel. Image tests use coordinate pixels, so ExpectSourcePixels can tell which source column
 * and row each drawn pixel came from; that is how nine-grid corners, stretched edges, tiles, holes
 * and paint-rectangle skipping are checked. DrawImagePaths runs each case as a plain copy, through
 * the system AlphaBlend, and through the renderer's own blend, reached by hiding AlphaBlend with
 * MissingSystemBlend for the test's length. Fill tests cover colours, gradients with and without
 * GradientFill, lines and outlines. A failing test saves its canvases through CanvasTest.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/render/RenderTestImages.h"
#include "ui/render/Renderer.h"

using SkinUI::CRenderer;
using namespace rendertest;

namespace {

// An opaque colour no test draws, so any pixel that differs from it was touched.
const DWORD kBackground = 0xFF102030;
// All-zero corners: no nine-grid, the whole image is one part.
const RECT kNoCorners = {0, 0, 0, 0};

// Runs the renderer as if "msimg32.dll" lacked AlphaBlend and/or GradientFill.
class MissingSystemBlend {
public:
  MissingSystemBlend(bool noAlphaBlend, bool noGradientFill) {
    // Passing null for an entry point makes the renderer act as if that function were absent; the
    // destructor restores both, so the object must live exactly as long as the drawing that needs
    // the fallback.
    CRenderer::OverrideSystemEntryPoints(noAlphaBlend ? nullptr : CRenderer::AlphaBlendEntry(),
                                         noGradientFill ? nullptr : CRenderer::GradientFillEntry());
  }
  ~MissingSystemBlend() { CRenderer::RestoreSystemEntryPoints(); }
};

// The three ways a part reaches the destination.
enum class Path { Copy, AlphaBlend, SoftwareBlend };

// Names the parameterized cases in test output and in the failure picture file names.
std::string PathName(const ::testing::TestParamInfo<Path>& info) {
  switch (info.param) {
    case Path::Copy:
      return "Copy";
    case Path::AlphaBlend:
      return "AlphaBlend";
    default:
      return "SoftwareBlend";
  }
}

class DrawImagePaths : public CanvasTest, public ::testing::WithParamInterface<Path> {
protected:
  void SetUp() override {
    // Only the software path hides AlphaBlend; Copy and AlphaBlend differ just in the alpha flag
    // passed to DrawImage.
    if (GetParam() == Path::SoftwareBlend) {
      m_missing.reset(new MissingSystemBlend(true, false));
    }
  }
  void TearDown() override {
    // The override is undone before CanvasTest saves any failure pictures.
    m_missing.reset();
    CanvasTest::TearDown();
  }
  // Opaque pixels either way: the blending paths must reproduce them exactly.
  bool Alpha() const { return GetParam() != Path::Copy; }

  void Draw(HDC dc, const SkinUI::ImageData& image, const RECT& dest, const RECT& paint, const RECT& corners,
            bool hole = false, bool tiledX = false, bool tiledY = false) {
    const RECT source = {0, 0, image.width, image.height};
    // The source covers the whole image, and fade 255 adds no extra transparency.
    CRenderer::DrawImage(dc, image.bitmap, dest, paint, source, corners, Alpha(), 255, hole, tiledX, tiledY);
  }

private:
  std::unique_ptr<MissingSystemBlend> m_missing;
};

// Checks that every pixel of `area` came from the source column and row `expect` computes.
template <typename Expect>
void ExpectSourcePixels(const PixelCanvas& canvas, const RECT& area, Expect expect, const char* what) {
  int wrong = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      int sx = 0;
      int sy = 0;
      expect(x, y, &sx, &sy);
      const DWORD pixel = canvas.At(x, y);
      // A negative expected coordinate skips that axis, so edge checks test one axis while the
      // other is stretched.
      if ((sx >= 0 && SourceX(pixel) != sx) || (sy >= 0 && SourceY(pixel) != sy)) {
        // Only the first three wrong pixels are reported to keep output short; the total is still
        // checked below.
        if (++wrong <= 3) {
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << Hex(pixel) << ", expected source "
                        << sx << "," << sy;
        }
      }
    }
  }
  EXPECT_EQ(0, wrong) << what;
}

// Every pixel of `area` lies in the source range [lo, hi) on both axes.
void ExpectSourceRange(const PixelCanvas& canvas, const RECT& area, int lo, int hi, const char* what) {
  int wrong = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const DWORD pixel = canvas.At(x, y);
      // A pixel that is not a coordinate pixel gives -1 and so always counts as wrong.
      if (SourceX(pixel) < lo || SourceX(pixel) >= hi || SourceY(pixel) < lo || SourceY(pixel) >= hi) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(0, wrong) << what;
}

// Counts pixels outside `inside` that differ from the background, that is, drawing that escaped
// its rectangle.
int UntouchedOutside(const PixelCanvas& canvas, const RECT& inside, DWORD background) {
  int touched = 0;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const POINT pt = {x, y};
      if (!PtInRect(&inside, pt) && canvas.At(x, y) != background) {
        ++touched;
      }
    }
  }
  return touched;
}

}  // namespace

//   dest 60 x 50 at (10, 10), image 20 x 20, corners 4:
//   +----+---------------+----+
//   | TL |  top (wide)   | TR |   corners: copied 1:1
//   +----+---------------+----+
//   |left|    centre     |rght|   edges: stretched along their length
//   +----+---------------+----+
//   | BL |    bottom     | BR |
//   +----+---------------+----+
TEST_P(DrawImagePaths, NineGridKeepsCornersUnscaledAndStretchesTheRest) {
  // With corners of 4 the corners map 1:1: destination x 66..69 comes from source x 16..19, since
  // each right corner starts 4 pixels before its right edge.
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("nine-grid", 80, 70, kBackground);
  const RECT dest = {10, 10, 70, 60};
  const RECT corners = {4, 4, 4, 4};
  Draw(canvas.Dc(), *image, dest, dest, corners);

  const RECT topLeft = {10, 10, 14, 14};
  ExpectSourcePixels(canvas, topLeft, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "top-left");
  const RECT topRight = {66, 10, 70, 14};
  ExpectSourcePixels(canvas, topRight, [](int x, int y, int* sx, int* sy) { *sx = 16 + x - 66; *sy = y - 10; },
                     "top-right");
  const RECT bottomLeft = {10, 56, 14, 60};
  ExpectSourcePixels(canvas, bottomLeft, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = 16 + y - 56; },
                     "bottom-left");
  const RECT bottomRight = {66, 56, 70, 60};
  ExpectSourcePixels(canvas, bottomRight,
                     [](int x, int y, int* sx, int* sy) { *sx = 16 + x - 66; *sy = 16 + y - 56; }, "bottom-right");
  // Edges keep their rows (top, bottom) or columns (left, right) and stretch the other axis.
  const RECT top = {14, 10, 66, 14};
  ExpectSourcePixels(canvas, top, [](int, int y, int* sx, int* sy) { *sx = -1; *sy = y - 10; }, "top edge rows");
  const RECT left = {10, 14, 14, 56};
  ExpectSourcePixels(canvas, left, [](int x, int, int* sx, int* sy) { *sx = x - 10; *sy = -1; }, "left edge columns");
  const RECT centre = {14, 14, 66, 56};
  // The 52x42 centre is stretched from source 4..15 on both axes; only that range is checked, not
  // exact positions.
  ExpectSourceRange(canvas, centre, 4, 16, "centre comes from the source centre");
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
}

// With the hole flag the centre is left as it was while the corners and edges are still drawn.
TEST_P(DrawImagePaths, HoleLeavesTheCentreUntouched) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("hole", 80, 70, kBackground);
  const RECT dest = {10, 10, 70, 60};
  const RECT corners = {4, 4, 4, 4};
  Draw(canvas.Dc(), *image, dest, dest, corners, true);

  const RECT centre = {14, 14, 66, 56};
  EXPECT_EQ(0, canvas.CountNot(centre, kBackground));
  const RECT topLeft = {10, 10, 14, 14};
  ExpectSourcePixels(canvas, topLeft, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "top-left");
  const RECT bottom = {14, 56, 66, 60};
  // A bottom-edge pixel from a row above 16, or not a coordinate pixel at all (-1), counts as
  // wrong.
  EXPECT_EQ(0, canvas.CountIf(bottom, [](DWORD p) { return SourceY(p) < 16; })) << "bottom edge drawn";
}

// A centre 10 pixels wide tiled into 25 pixels: tiles of 10, 10 and 5 pixels.
TEST_P(DrawImagePaths, TilingAlongXCutsTheLastTile) {
  // The whole image is the centre: across, source column (x-5) mod 10; down, 10 source rows
  // stretched over 20, so row (y-5)/2. The third tile is cut to 5 pixels rather than squeezed.
  ImagePtr image = MakeImage(10, 10, CoordinatePixel);
  PixelCanvas& canvas = Canvas("tiled-x", 40, 30, kBackground);
  const RECT dest = {5, 5, 30, 25};  // 25 wide, 20 high: each tile stretched to twice its height
  Draw(canvas.Dc(), *image, dest, dest, kNoCorners, false, true, false);
  ExpectSourcePixels(canvas, dest, [](int x, int y, int* sx, int* sy) { *sx = (x - 5) % 10; *sy = (y - 5) / 2; },
                     "tiles");
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
}

TEST_P(DrawImagePaths, TilingAlongYCutsTheLastTile) {
  // The same as the X case turned: rows repeat every 10 pixels and columns are stretched twice.
  ImagePtr image = MakeImage(10, 10, CoordinatePixel);
  PixelCanvas& canvas = Canvas("tiled-y", 30, 40, kBackground);
  const RECT dest = {5, 5, 25, 30};
  Draw(canvas.Dc(), *image, dest, dest, kNoCorners, false, false, true);
  ExpectSourcePixels(canvas, dest, [](int x, int y, int* sx, int* sy) { *sx = (x - 5) / 2; *sy = (y - 5) % 10; },
                     "tiles");
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
}

TEST_P(DrawImagePaths, TilingAlongBothAxesRepeatsUnscaledTiles) {
  ImagePtr image = MakeImage(10, 10, CoordinatePixel);
  PixelCanvas& canvas = Canvas("tiled-xy", 40, 40, kBackground);
  const RECT dest = {5, 5, 30, 30};
  // Tiled on both axes, tiles keep their size in both directions and are cut at the right and
  // bottom.
  Draw(canvas.Dc(), *image, dest, dest, kNoCorners, false, true, true);
  ExpectSourcePixels(canvas, dest,
                     [](int x, int y, int* sx, int* sy) { *sx = (x - 5) % 10; *sy = (y - 5) % 10; }, "tiles");
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
}

TEST_P(DrawImagePaths, TiledCentreSitsBetweenTheCorners) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("tiled-nine-grid", 60, 40, kBackground);
  const RECT dest = {0, 0, 50, 20};  // centre: 42 wide from x 4, source columns 4..15 (12 wide)
  const RECT corners = {4, 4, 4, 4};
  Draw(canvas.Dc(), *image, dest, dest, corners, false, true, false);
  const RECT centre = {4, 4, 46, 16};
  // Tiles start at the centre's left edge, x 4, so destination x 16 takes source column 4 again: 4
  // + (16-4) mod 12.
  ExpectSourcePixels(canvas, centre, [](int x, int y, int* sx, int* sy) { *sx = 4 + (x - 4) % 12; *sy = y; },
                     "centre tiles");
}

// Only the parts that meet the paint rectangle are drawn (each one whole).
TEST_P(DrawImagePaths, PartsOutsideThePaintRectangleAreSkipped) {
  // The paint rectangle lies inside the top-left corner, so only that corner is drawn, including
  // its pixels outside paint.
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("paint-rect", 80, 70, kBackground);
  const RECT dest = {10, 10, 70, 60};
  const RECT paint = {10, 10, 12, 12};
  const RECT corners = {4, 4, 4, 4};
  Draw(canvas.Dc(), *image, dest, paint, corners);
  const RECT topLeft = {10, 10, 14, 14};
  ExpectSourcePixels(canvas, topLeft, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "top-left");
  EXPECT_EQ(0, UntouchedOutside(canvas, topLeft, kBackground));
}

TEST_P(DrawImagePaths, CornersLargerThanTheDestinationStayInside) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("big-corners", 40, 40, kBackground);
  const RECT dest = {10, 10, 20, 20};
  const RECT corners = {30, 30, 30, 30};
  // Corners of 30 on a 10-pixel destination shrink to 5 a side, so each quarter shows the matching
  // image corner.
  Draw(canvas.Dc(), *image, dest, dest, corners);
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
  // Shrunk to five pixels a side, the corners still come from the image's corners.
  EXPECT_EQ(0, SourceX(canvas.At(10, 10)));
  // (19,19) is the last destination pixel, and it shows the image's last column and row.
  EXPECT_EQ(19, SourceX(canvas.At(19, 19)));
  EXPECT_EQ(19, SourceY(canvas.At(19, 19)));
}

TEST_P(DrawImagePaths, CornersLargerThanTheImageStayInsideTheBitmap) {
  ImagePtr image = MakeImage(10, 10, CoordinatePixel);
  PixelCanvas& canvas = Canvas("corners-beyond-image", 80, 80, kBackground);
  const RECT dest = {10, 10, 70, 70};
  const RECT corners = {8, 8, 8, 8};
  // Corners of 8 on a 10-pixel image come out 5 each, so the bottom-right corner reads source 5..9
  // and never past column 9.
  Draw(canvas.Dc(), *image, dest, dest, corners);
  EXPECT_EQ(0, UntouchedOutside(canvas, dest, kBackground));
  const RECT topLeft = {10, 10, 15, 15};
  ExpectSourcePixels(canvas, topLeft, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "top-left");
  const RECT bottomRight = {65, 65, 70, 70};
  ExpectSourcePixels(canvas, bottomRight, [](int x, int y, int* sx, int* sy) { *sx = 5 + x - 65; *sy = 5 + y - 65; },
                     "bottom-right");
}

// Each TEST_P runs once per path, named by PathName.
INSTANTIATE_TEST_SUITE_P(AllPaths, DrawImagePaths,
                         ::testing::Values(Path::Copy, Path::AlphaBlend, Path::SoftwareBlend), PathName);

class DrawImage : public CanvasTest {};

TEST_F(DrawImage, OpaqueImageOfTheDestinationSizeIsCopiedWholeEvenWithHole) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("exact-size", 40, 40, kBackground);
  const RECT dest = {10, 10, 30, 30};
  const RECT source = {0, 0, 20, 20};
  // An opaque image exactly the destination's size is copied whole even with the hole flag set.
  CRenderer::DrawImage(canvas.Dc(), image->bitmap, dest, dest, source, kNoCorners, false, 255, true);
  ExpectSourcePixels(canvas, dest, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "copy");
}

TEST_F(DrawImage, ImageWithAlphaOfTheDestinationSizeSkipsItsCentreWithHole) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("exact-size-alpha", 40, 40, kBackground);
  const RECT dest = {10, 10, 30, 30};
  const RECT source = {0, 0, 20, 20};
  // The same size drawn with alpha and hole leaves the destination untouched: with zero corners
  // the hole takes in the whole image.
  CRenderer::DrawImage(canvas.Dc(), image->bitmap, dest, dest, source, kNoCorners, true, 255, true);
  EXPECT_EQ(0, canvas.CountNot(dest, kBackground));
}

TEST_F(DrawImage, ExactSizeCopyTakesOnlyThePaintRectangleFromTheMatchingOffset) {
  ImagePtr image = MakeImage(20, 20, CoordinatePixel);
  PixelCanvas& canvas = Canvas("exact-size-partial", 40, 40, kBackground);
  const RECT dest = {10, 10, 30, 30};
  const RECT paint = {15, 15, 25, 25};
  const RECT source = {0, 0, 20, 20};
  // The exact-size copy takes only the paint rectangle, from the same offset in the source:
  // destination (15,15) shows source (5,5).
  CRenderer::DrawImage(canvas.Dc(), image->bitmap, dest, paint, source, kNoCorners, false);
  ExpectSourcePixels(canvas, paint, [](int x, int y, int* sx, int* sy) { *sx = x - 10; *sy = y - 10; }, "copy");
  EXPECT_EQ(0, UntouchedOutside(canvas, paint, kBackground));
}

// fade 128 on an opaque white image: half alpha through the blending path.
TEST_F(DrawImage, FadeGivesConstantAlpha) {
  // Half of opaque white is premultiplied 0x80808080 over transparent and 0xFF808080 over opaque
  // black; pixels outside dest stay 0.
  ImagePtr image = MakeImage(4, 4, [](int, int) { return 0xFFFFFFFF; });
  PixelCanvas& clear = Canvas("fade-on-transparent", 10, 10, 0);
  PixelCanvas& black = Canvas("fade-on-black", 10, 10, 0xFF000000);
  const RECT dest = {2, 2, 6, 6};
  const RECT source = {0, 0, 4, 4};
  CRenderer::DrawImage(clear.Dc(), image->bitmap, dest, dest, source, kNoCorners, false, 128);
  CRenderer::DrawImage(black.Dc(), image->bitmap, dest, dest, source, kNoCorners, false, 128);
  EXPECT_LE(ChannelDistance(0x80808080, clear.At(3, 3)), 1) << Hex(clear.At(3, 3));
  EXPECT_LE(ChannelDistance(0xFF808080, black.At(3, 3)), 1) << Hex(black.At(3, 3));
  EXPECT_EQ(0u, clear.At(1, 1));
}

TEST_F(DrawImage, SoftwareBlendMatchesAlphaBlend) {
  // Translucent pixels of every alpha over a patterned, partly transparent background.
  ImagePtr image = MakeImage(16, 16, [](int x, int y) {
    // Alpha x*16+y covers 0 through 255 across the 256 pixels, from 0 at (0,0) to 255 at (15,15).
    return static_cast<DWORD>(x * 16 + y) << 24 | static_cast<DWORD>(200 - x * 5) << 16 |
           static_cast<DWORD>(y * 13) << 8 | 0x90;
  });
  const auto background = [](PixelCanvas& canvas) {
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        // Every third diagonal is fully transparent zero; the rest are opaque with red and blue
        // varying by position.
        canvas.Set(x, y, (x + y) % 3 == 0 ? 0 : 0xFF000000 | static_cast<DWORD>(x * 9) << 16 | (y * 11));
      }
    }
  };
  PixelCanvas& system = Canvas("alphablend", 20, 20);
  PixelCanvas& software = Canvas("software", 20, 20);
  background(system);
  background(software);
  const RECT dest = {2, 2, 18, 18};
  const RECT source = {0, 0, 16, 16};
  CRenderer::DrawImage(system.Dc(), image->bitmap, dest, dest, source, kNoCorners, true, 200);
  {
    // The block scope limits the software fallback to the second draw.
    MissingSystemBlend missing(true, false);
    CRenderer::DrawImage(software.Dc(), image->bitmap, dest, dest, source, kNoCorners, true, 200);
  }
  int worst = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int d = ChannelDistance(system.At(x, y), software.At(x, y));
      worst = d > worst ? d : worst;
    }
  }
  // The two paths may differ only by rounding, at most 2 in any channel.
  EXPECT_LE(worst, 2);
}

TEST_F(DrawImage, NullBitmapOrDeviceContextDrawsNothing) {
  PixelCanvas& canvas = Canvas("null", 10, 10, kBackground);
  const RECT dest = {0, 0, 10, 10};
  // A null bitmap, and below it a null DC, must leave the canvas unchanged without a crash.
  CRenderer::DrawImage(canvas.Dc(), nullptr, dest, dest, dest, kNoCorners, true);
  ImagePtr image = MakeImage(10, 10, CoordinatePixel);
  CRenderer::DrawImage(nullptr, image->bitmap, dest, dest, dest, kNoCorners, true);
  EXPECT_EQ(0, canvas.CountNot(dest, kBackground));
}

// ---- Colours, gradients, outlines ----

class DrawFill : public CanvasTest {};

TEST_F(DrawFill, ColorWithoutAlphaDrawsNothing) {
  PixelCanvas& canvas = Canvas("transparent-colour", 10, 10, kBackground);
  const RECT all = {0, 0, 10, 10};
  // Alpha 0 draws nothing even with colour bits set.
  CRenderer::DrawColor(canvas.Dc(), all, 0x00FFFFFF);
  EXPECT_EQ(0, canvas.CountNot(all, kBackground));
}

TEST_F(DrawFill, OpaqueBlackFillsOpaqueBlack) {
  // Run with the system AlphaBlend and then with it hidden; both must give the same result.
  for (bool software : {false, true}) {
    MissingSystemBlend missing(software, false);
    PixelCanvas& canvas = Canvas(software ? "black-software" : "black", 10, 10, 0xFFFFFFFF);
    const RECT area = {2, 2, 8, 8};
    CRenderer::DrawColor(canvas.Dc(), area, 0xFF000000);
    EXPECT_EQ(0, canvas.CountNot(area, 0xFF000000));
    // The pixels just outside stay white: left and top are inclusive, right and bottom exclusive.
    EXPECT_EQ(0xFFFFFFFFu, canvas.At(1, 1));
    EXPECT_EQ(0xFFFFFFFFu, canvas.At(8, 8));
  }
}

TEST_F(DrawFill, TranslucentColorBlends) {
  for (bool software : {false, true}) {
    MissingSystemBlend missing(software, false);
    PixelCanvas& canvas = Canvas(software ? "half-red-software" : "half-red", 10, 10, 0xFFFFFFFF);
    const RECT area = {0, 0, 10, 10};
    CRenderer::DrawColor(canvas.Dc(), area, 0x80FF0000);
    // Red at alpha 128 over white: red stays 255, green and blue become about 255*(1-128/255) =
    // 127.
    EXPECT_LE(ChannelDistance(0xFFFF7F7F, canvas.At(5, 5)), 1) << Hex(canvas.At(5, 5));
  }
}

TEST_F(DrawFill, GradientRunsFromFirstToSecondColour) {
  for (bool vertical : {false, true}) {
    for (bool fallback : {false, true}) {
      MissingSystemBlend missing(false, fallback);
      PixelCanvas& canvas = Canvas(vertical ? (fallback ? "v-bands" : "v") : (fallback ? "h-bands" : "h"), 128, 128,
                                   kBackground);
      const RECT area = {0, 0, 128, 128};
      // The last argument sets how many bands are drawn when GradientFill is hidden.
      CRenderer::DrawGradient(canvas.Dc(), area, 0xFFFF0000, 0xFF0000FF, vertical, 64);
      const DWORD start = canvas.At(0, 0) & 0xFFFFFF;
      const DWORD end = vertical ? canvas.At(0, 127) & 0xFFFFFF : canvas.At(127, 0) & 0xFFFFFF;
      // Up to 8 per channel is allowed at each end because fallback bands are flat steps.
      EXPECT_LE(ChannelDistance(0xFF0000, start), 8) << Hex(start);
      EXPECT_LE(ChannelDistance(0x0000FF, end), 8) << Hex(end);
      // Along the other axis nothing changes.
      EXPECT_EQ(canvas.At(40, 40) & 0xFFFFFF, (vertical ? canvas.At(100, 40) : canvas.At(40, 100)) & 0xFFFFFF);
    }
  }
}

// Without GradientFill: 2^k bands, band i from the far edge has (second * (n - i) + first * i) >> k.
TEST_F(DrawFill, GradientBandsWithoutGradientFill) {
  MissingSystemBlend missing(false, true);
  PixelCanvas& canvas = Canvas("bands", 40, 10, kBackground);
  const RECT area = {0, 0, 40, 10};
  CRenderer::DrawGradient(canvas.Dc(), area, 0xFF000000 | 200, 0xFF000000 | 40, false, 4);  // blue 200 to 40
  // Four bands of 10 pixels; band 0 is the rightmost.
  for (int band = 0; band < 4; ++band) {
    // With n = 4 and k = 2 the bands from the right are 40, 80, 120 and 160: band 3 is (40 + 600)
    // >> 2, so blue 200 is never reached.
    const int blue = (40 * (4 - band) + 200 * band) >> 2;
    // Checks the middle and both end columns of each 10-pixel band.
    const int x = 40 - 10 * band - 5;
    EXPECT_EQ(blue, Blue(canvas.At(x, 5))) << "band " << band;
    EXPECT_EQ(blue, Blue(canvas.At(40 - 10 * band - 1, 5))) << "band " << band << " right edge";
    EXPECT_EQ(blue, Blue(canvas.At(40 - 10 * band - 10, 5))) << "band " << band << " left edge";
  }
}

TEST_F(DrawFill, TranslucentGradientBlendsAtTheMeanAlpha) {
  for (bool fallback : {false, true}) {
    // Fallback hides AlphaBlend and GradientFill together.
    MissingSystemBlend missing(fallback, fallback);
    PixelCanvas& canvas = Canvas(fallback ? "translucent-fallback" : "translucent", 100, 10, 0xFFFFFFFF);
    const RECT area = {0, 0, 100, 10};
    CRenderer::DrawGradient(canvas.Dc(), area, 0x80FF0000, 0x800000FF, false, 64);
    // Both colours have alpha 0x80, so over white the left end is about FFFF7F7F and the right
    // about FF7F7FFF, within 6.
    EXPECT_LE(ChannelDistance(0xFFFF7F7F, canvas.At(0, 5)), 6) << Hex(canvas.At(0, 5));
    EXPECT_LE(ChannelDistance(0xFF7F7FFF, canvas.At(99, 5)), 6) << Hex(canvas.At(99, 5));
  }
}

TEST_F(DrawFill, GradientOfTwoTransparentColoursDrawsNothing) {
  PixelCanvas& canvas = Canvas("no-gradient", 10, 10, kBackground);
  const RECT area = {0, 0, 10, 10};
  // Two colours with alpha 0 draw nothing.
  CRenderer::DrawGradient(canvas.Dc(), area, 0, 0, true, 64);
  EXPECT_EQ(0, canvas.CountNot(area, kBackground));
}

TEST_F(DrawFill, BlackIsDrawnAsBlueOne) {
  PixelCanvas& canvas = Canvas("black-replacement", 40, 40, 0xFFFFFFFF);
  const RECT line = {2, 2, 30, 2};
  CRenderer::DrawLine(canvas.Dc(), line, 1, 0xFF000000);
  // Black from a line, an outline given colour 0 and a gradient all reads back as blue 1.
  EXPECT_EQ(0x000001u, canvas.At(10, 2) & 0xFFFFFF);
  const RECT rect = {2, 10, 30, 30};
  CRenderer::DrawRect(canvas.Dc(), rect, 1, 0);
  EXPECT_EQ(0x000001u, canvas.At(2, 20) & 0xFFFFFF);
  const RECT gradient = {32, 0, 40, 8};
  CRenderer::DrawGradient(canvas.Dc(), gradient, 0xFF000000, 0xFF000000, false, 64);
  EXPECT_EQ(0x000001u, canvas.At(35, 4) & 0xFFFFFF);
}

TEST_F(DrawFill, RectangleOutlinesStayInsideTheirRectangle) {
  PixelCanvas& canvas = Canvas("outlines", 60, 40, 0xFFFFFFFF);
  const RECT thin = {5, 5, 25, 25};
  CRenderer::DrawRect(canvas.Dc(), thin, 1, 0xFFFF0000);
  // A 1-pixel outline covers the first and last columns, 5 and 24, and nothing on either side.
  EXPECT_EQ(0xFF0000u, canvas.At(5, 15) & 0xFFFFFF);
  EXPECT_EQ(0xFF0000u, canvas.At(24, 15) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(6, 15));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(4, 15));

  // Wider pens are inside frames: three pixels inward from the edge.
  const RECT thick = {30, 5, 55, 30};
  CRenderer::DrawRect(canvas.Dc(), thick, 3, 0xFF00FF00);
  EXPECT_EQ(0x00FF00u, canvas.At(30, 15) & 0xFFFFFF);
  EXPECT_EQ(0x00FF00u, canvas.At(32, 15) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(33, 15));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(29, 15));
  // The right edge's three pixels end at column 54, inside the exclusive right edge at 55.
  EXPECT_EQ(0x00FF00u, canvas.At(54, 15) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(55, 15));
}

TEST_F(DrawFill, DashedOutlineHasGaps) {
  PixelCanvas& canvas = Canvas("dashed", 60, 20, 0xFFFFFFFF);
  const RECT rect = {0, 0, 60, 20};
  CRenderer::DrawRect(canvas.Dc(), rect, 1, 0xFF0000FF, PS_DASH);
  const RECT topRow = {0, 0, 60, 1};
  const int drawn = canvas.CountNot(topRow, 0xFFFFFFFF);
  // More than 10 but fewer than all 60 top-row pixels drawn shows dashes with gaps.
  EXPECT_GT(drawn, 10);
  EXPECT_LT(drawn, 60);
}

TEST_F(DrawFill, RoundRectangleRoundsItsCorners) {
  PixelCanvas& canvas = Canvas("round", 40, 40, 0xFFFFFFFF);
  const RECT rect = {0, 0, 40, 40};
  CRenderer::DrawRoundRect(canvas.Dc(), rect, 1, 16, 16, 0xFF0000FF);
  // With rounding of 16 the very corner stays white, the edge midpoints are blue and the inside is
  // not filled.
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(0, 0));
  EXPECT_EQ(0x0000FFu, canvas.At(20, 0) & 0xFFFFFF);
  EXPECT_EQ(0x0000FFu, canvas.At(0, 20) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(20, 20));
}
