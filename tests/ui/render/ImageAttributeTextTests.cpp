/*
 * Checks how an image attribute text is split into load information and draw settings, and how the
 * renderer then loads and draws such a spec through a paint host. The grammar table passes each
 * text to ParseImageAttributes and compares every field it sets, and a guarded run checks that
 * cut-off texts are not read past their end. The drawing tests put images straight into the host's
 * image cache, draw onto a pixel canvas, and read back through SourceX and SourceY which image
 * pixel landed where. The last two tests follow the cache of DCs that keep bitmaps selected
 * between paints, from its cleanup on release to its size limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/render/RenderTestImages.h"
#include "ui/render/BitmapDCCache.h"
#include "ui/render/ImageAttributeText.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::CUIRect;
using SkinUI::ImageDrawSpec;
using SkinUI::ImageLoadInfo;
using SkinUI::ParseImageAttributes;
using namespace rendertest;

namespace {

// One expected parse. name, typed and type are checked on the load info, the rectangles, fade and
// flags on the draw spec, and mask on the load info again.
struct GrammarCase {
  const wchar_t* text;
  const wchar_t* name;
  bool typed;
  const wchar_t* type;
  RECT dest;
  RECT source;
  RECT corners;
  int fade;
  bool hole;
  bool tiledX;
  bool tiledY;
  DWORD mask;
};

// Zero rectangle for every rectangle a text leaves unset.
const RECT Z = {0, 0, 0, 0};

// Makes a label for SCOPED_TRACE; any character outside ASCII becomes ?.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) out.push_back(*text < 128 ? static_cast<char>(*text) : '?');
  return out;
}

// EqualRect returns a Windows BOOL; this compares all four edges as a bool.
bool Same(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != FALSE;
}

}  // namespace

TEST(ImageAttributeGrammar, CaseTable) {
  // When nothing sets them, fade is 255, the flags are false, mask is 0 and the rectangles are
  // empty. If no file, res or color pair names an image, the whole text stays the name, as in the
  // fade-only rows. scale9 fills the same corners as corner, fade 256 is stored as 0, the flags
  // take only an exact true, and mask is read with or without #.
  const GrammarCase cases[] = {
      {L"img/close.png", L"img/close.png", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"file='a.png' corner='4,4,4,4'", L"a.png", false, L"", Z, Z, {4, 4, 4, 4}, 255, false, false, false, 0},
      {L"file='a.png' scale9='1,2,3,4'", L"a.png", false, L"", Z, Z, {1, 2, 3, 4}, 255, false, false, false, 0},
      {L"file='a.png' dest='10,0,30,20' source='1,2,3,4'", L"a.png", false, L"", {10, 0, 30, 20}, {1, 2, 3, 4}, Z,
       255, false, false, false, 0},
      // A pair followed by anything but a space ends the parse.
      {L"file='a.png',fade='10'", L"a.png", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"file='a.png'\tfade='10'", L"a.png", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"fade='10' file='a.png'x hole='true'", L"a.png", false, L"", Z, Z, Z, 10, false, false, false, 0},
      // White space around the key and the equals sign.
      {L"  file = 'a.png' fade= '7'", L"a.png", false, L"", Z, Z, Z, 7, false, false, false, 0},
      // restype counts only with res; res and color name typed images.
      {L"file='a.png' restype='PNG'", L"a.png", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"res='102' restype='PNG'", L"102", true, L"PNG", Z, Z, Z, 255, false, false, false, 0},
      {L"restype='PNG' res='logo'", L"logo", true, L"PNG", Z, Z, Z, 255, false, false, false, 0},
      {L"color='#80FF0000'", L"#80FF0000", true, L"*COLOR*", Z, Z, Z, 255, false, false, false, 0},
      // Keys are case-sensitive and pairs with empty values are ignored: the text stays the name.
      {L"File='a.png'", L"File='a.png'", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"file='' fade='3'", L"file='' fade='3'", false, L"", Z, Z, Z, 3, false, false, false, 0},
      {L"fade='256'", L"fade='256'", false, L"", Z, Z, Z, 0, false, false, false, 0},
      {L"fade='128' hole='true' xtiled='true' ytiled='true'", L"fade='128' hole='true' xtiled='true' ytiled='true'",
       false, L"", Z, Z, Z, 128, true, true, true, 0},
      {L"file='a' hole='TRUE' xtiled='yes'", L"a", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"file='a' mask='#FFFF00FF'", L"a", false, L"", Z, Z, Z, 255, false, false, false, 0xFFFF00FF},
      {L"file='a' mask='00FF00'", L"a", false, L"", Z, Z, Z, 255, false, false, false, 0x0000FF00},
      // Missing numbers are 0; reading stops at the end of the value.
      {L"file='a' source='5,6'", L"a", false, L"", Z, {5, 6, 0, 0}, Z, 255, false, false, false, 0},
      {L"file='a' corner='1,2,3,4,5,6'", L"a", false, L"", Z, Z, {1, 2, 3, 4}, 255, false, false, false, 0},
      {L"file='a' corner='x,y'", L"a", false, L"", Z, Z, Z, 255, false, false, false, 0},
      // Broken forms: the pairs read before the break keep their effect.
      {L"file='a.png", L"file='a.png", false, L"", Z, Z, Z, 255, false, false, false, 0},
      {L"fade='9' file=", L"fade='9' file=", false, L"", Z, Z, Z, 9, false, false, false, 0},
      {L"fade='9' file", L"fade='9' file", false, L"", Z, Z, Z, 9, false, false, false, 0},
      {L"fade='9' ='x'", L"fade='9' ='x'", false, L"", Z, Z, Z, 9, false, false, false, 0},
      {L"fade='9' file=\"a\"", L"fade='9' file=\"a\"", false, L"", Z, Z, Z, 9, false, false, false, 0},
      {L"", L"", false, L"", Z, Z, Z, 255, false, false, false, 0},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    ImageDrawSpec spec;
    ImageLoadInfo load;
    // A fresh spec and load info for each case, so every parse starts from the defaults.
    ParseImageAttributes(c.text, load, &spec);
    EXPECT_STREQ(c.name, load.name.GetData());
    EXPECT_EQ(c.typed, load.typed);
    // The type is compared only for typed cases; an untyped load's type is left unchecked.
    if (c.typed) {
      EXPECT_STREQ(c.type, load.type.GetData());
    }
    EXPECT_TRUE(Same(c.dest, spec.destOffsets));
    EXPECT_TRUE(Same(c.source, spec.sourceRect));
    EXPECT_TRUE(Same(c.corners, spec.corners));
    EXPECT_EQ(c.fade, spec.fade);
    EXPECT_EQ(c.hole, spec.hole);
    EXPECT_EQ(c.tiledX, spec.tiledX);
    EXPECT_EQ(c.tiledY, spec.tiledY);
    EXPECT_EQ(c.mask, load.mask);
  }
}

// Each text stops at a different point inside a key, a quote or a number list; the rectangle
// reader gets the same cut-off texts as the full parser.
TEST(ImageAttributeGrammar, NeverReadsPastTheEndOfTheText) {
  const wchar_t* texts[] = {L"f", L"file", L"file ", L"file=", L"file= ", L"file='", L"file='a", L"file='a'",
                            L"file='a' ", L"file='a' c", L"dest='1,", L"dest='1,2,3,", L"fade='", L"a b c",
                            L"=", L"'", L"  ", L"mask='#", L"mask='#'"};
  for (const wchar_t* text : texts) {
    GuardedText guarded(text);
    ImageDrawSpec spec;
    ImageLoadInfo load;
    ParseImageAttributes(guarded.Get(), load, &spec);
    CUIRect rect(guarded.Get());  // the four-number reader used for dest, source and corner
  }
  // No values are compared, because reaching this point without a fault is what the test checks.
  SUCCEED();
}

// ---- DrawImageSpec through a host ----

namespace {

class DrawImageSpecTest : public CanvasTest {
protected:
  // Puts an image straight into the host's cache under `name`.
  SkinUI::ImageData* Register(const wchar_t* name, ImagePtr image) {
    // The host's cache takes the raw pointer, so the smart pointer gives it up first. The pointer
    // is returned so tests can compare identity or reach the bitmap.
    SkinUI::ImageData* raw = image.release();
    m_host.OwnResources().images.Insert(name, raw);
    return raw;
  }

  // Each test gets its own host with its own image cache.
  CPaintHost m_host;
};

}  // namespace

TEST_F(DrawImageSpecTest, PlainNameStretchesTheWholeImageOverTheItem) {
  Register(L"img/close.png", MakeImage(10, 10, CoordinatePixel));
  PixelCanvas& canvas = Canvas("plain", 40, 30, 0);
  ImageDrawSpec spec;
  spec.SetAttributeText(L"img/close.png");
  const RECT item = {0, 0, 40, 30};
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  // Stretching 10x10 over 40x30 maps canvas x 39 to source 9, and the centre x 19 to 19*10/40 = 4.
  EXPECT_EQ(0, SourceX(canvas.At(0, 0)));
  EXPECT_EQ(9, SourceX(canvas.At(39, 29)));
  EXPECT_EQ(9, SourceY(canvas.At(39, 29)));
  EXPECT_EQ(4, SourceX(canvas.At(19, 14)));
  // Drawing leaves the parsed image name in the spec.
  EXPECT_STREQ(L"img/close.png", spec.imageName.GetData());
}

TEST_F(DrawImageSpecTest, DestinationOffsetsAreCutAtTheItem) {
  Register(L"a.png", MakeImage(20, 20, CoordinatePixel));
  PixelCanvas& canvas = Canvas("dest", 120, 40, 0);
  const RECT item = {10, 5, 110, 35};  // 100 wide
  ImageDrawSpec spec;
  // dest gives offsets from the item's top-left corner: 10,0,30,20 on an item at 10,5 covers x
  // 20..40 and y 5..25.
  spec.SetAttributeText(L"file='a.png' dest='10,0,30,20'");
  ASSERT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  const RECT drawn = {20, 5, 40, 25};
  EXPECT_EQ(0, canvas.CountIf(drawn, [](DWORD p) { return SourceX(p) < 0; }));
  // The columns just left and right of the destination stay black.
  EXPECT_EQ(0u, canvas.At(19, 10));
  EXPECT_EQ(0u, canvas.At(40, 10));

  PixelCanvas& cut = Canvas("dest-cut", 120, 40, 0);
  // The right offset 300 would end at x 310, so the destination is cut at the item's right edge at
  // 110. The whole image is then stretched over the 90 remaining pixels, and column 109 shows
  // source column 19.
  spec.SetAttributeText(L"file='a.png' dest='10,0,300,20'");
  ASSERT_TRUE(CRenderer::DrawImageSpec(cut.Dc(), &m_host, item, item, spec));
  EXPECT_NE(0u, cut.At(109, 10));
  EXPECT_EQ(0u, cut.At(110, 10));
  EXPECT_EQ(19, SourceX(cut.At(109, 10)));
}

TEST_F(DrawImageSpecTest, SourceIsCutToTheImage) {
  // The pattern repeats every 30 pixels across the 100x50 image.
  Register(L"wide.png", MakeImage(100, 50, [](int x, int y) { return CoordinatePixel(x % 30, y % 30); }));
  ImageDrawSpec spec;
  spec.SetAttributeText(L"file='wide.png' source='0,0,500,500'");
  const RECT none = {0, 0, 0, 0};
  // A null DC only loads, yet the source rectangle is still fixed: 500,500 is cut to the image's
  // 100x50.
  ASSERT_TRUE(CRenderer::DrawImageSpec(nullptr, &m_host, none, none, spec));
  EXPECT_EQ(100, spec.sourceRect.right);
  EXPECT_EQ(50, spec.sourceRect.bottom);
  // With no source given the whole bitmap is taken.
  ImageDrawSpec whole;
  whole.SetAttributeText(L"wide.png");
  ASSERT_TRUE(CRenderer::DrawImageSpec(nullptr, &m_host, none, none, whole));
  const RECT expected = {0, 0, 100, 50};
  EXPECT_TRUE(EqualRect(&whole.sourceRect, &expected));
}

TEST_F(DrawImageSpecTest, NullDeviceContextOnlyLoads) {
  SkinUI::ImageData* image = Register(L"a.png", MakeImage(4, 4, CoordinatePixel));
  ImageDrawSpec spec;
  spec.SetAttributeText(L"file='a.png' fade='12'");
  const RECT none = {0, 0, 0, 0};
  EXPECT_TRUE(CRenderer::DrawImageSpec(nullptr, &m_host, none, none, spec));
  EXPECT_EQ(image, spec.image);
  EXPECT_EQ(12, spec.fade);
  // With no host either, the spec that already holds its image still reports success.
  EXPECT_TRUE(CRenderer::DrawImageSpec(nullptr, nullptr, none, none, spec));
}

TEST_F(DrawImageSpecTest, FailedLoadIsNotRetriedUntilCleared) {
  ImageDrawSpec spec;
  spec.SetAttributeText(L"file='later.png'");
  PixelCanvas& canvas = Canvas("failed", 10, 10, 0);
  const RECT item = {0, 0, 10, 10};
  EXPECT_FALSE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  // loadTried records the failed attempt, so later draws do not ask the host again even after the
  // image exists.
  EXPECT_TRUE(spec.loadTried);
  Register(L"later.png", MakeImage(2, 2, CoordinatePixel));
  EXPECT_FALSE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec)) << "asked the host again";
  EXPECT_EQ(0, canvas.CountNot(item, 0));
  // Setting the text again clears that mark, and the image registered since then now loads.
  spec.SetAttributeText(L"file='later.png'");
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  EXPECT_EQ(0, canvas.CountIf(item, [](DWORD p) { return SourceX(p) < 0; }));

  ImageDrawSpec empty;
  // A spec that was never given a text has nothing to load and reports failure.
  EXPECT_FALSE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, empty));
}

TEST_F(DrawImageSpecTest, ColourImagesFillTheDestination) {
  PixelCanvas& canvas = Canvas("colour", 20, 10, 0xFFFFFFFF);
  const RECT left = {0, 0, 10, 10};
  const RECT right = {10, 0, 20, 10};
  ImageDrawSpec half;
  half.SetAttributeText(L"color='#80FF0000'");
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, left, left, half));
  // Alpha 0x80 red over white gives about half red, 0xFFFF7F7F, allowing one step per channel.
  EXPECT_LE(ChannelDistance(0xFFFF7F7F, canvas.At(5, 5)), 1) << Hex(canvas.At(5, 5));
  // Colour texts that start with a digit are colours too, not resource ids.
  ImageDrawSpec invisible;
  // Without # the text is still read as a colour. Its alpha byte 00 makes it fully transparent, so
  // the white stays.
  invisible.SetAttributeText(L"color='00FF0000'");
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, right, right, invisible));
  EXPECT_EQ(0, canvas.CountNot(right, 0xFFFFFFFF));
}

TEST_F(DrawImageSpecTest, FadeOf256IsFadeZero) {
  Register(L"a.png", MakeImage(4, 4, CoordinatePixel));
  PixelCanvas& canvas = Canvas("fade256", 10, 10, 0xFF123456);
  const RECT item = {0, 0, 10, 10};
  ImageDrawSpec spec;
  // The parser stores fade 256 as 0, so the image is fully faded and the background stays.
  spec.SetAttributeText(L"file='a.png' fade='256'");
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  EXPECT_EQ(0, canvas.CountNot(item, 0xFF123456));
}

TEST_F(DrawImageSpecTest, ItemOutsideThePaintRectangleIsNotDrawn) {
  Register(L"a.png", MakeImage(4, 4, CoordinatePixel));
  PixelCanvas& canvas = Canvas("outside", 20, 10, 0);
  const RECT item = {0, 0, 10, 10};
  const RECT paint = {10, 0, 20, 10};
  ImageDrawSpec spec;
  spec.SetAttributeText(L"a.png");
  // The item lies wholly left of the paint rectangle; the call still reports success but changes
  // no pixel.
  EXPECT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, paint, spec));
  const RECT all = {0, 0, 20, 10};
  EXPECT_EQ(0, canvas.CountNot(all, 0));
}

// ---- The DCs that keep images selected between paints ----

TEST_F(DrawImageSpecTest, ReleasingAnImageReleasesItsKeptDC) {
  // The handle is saved first so it can still be looked up and checked after the image is gone.
  SkinUI::ImageData* image = Register(L"kept.png", MakeImage(4, 4, CoordinatePixel));
  const HBITMAP bitmap = image->bitmap;
  PixelCanvas& canvas = Canvas("kept", 10, 10, 0);
  const RECT item = {0, 0, 4, 4};
  ImageDrawSpec spec;
  spec.SetAttributeText(L"kept.png");
  ASSERT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, spec));
  // A draw through the spec leaves a DC holding this bitmap in the cache.
  EXPECT_NE(nullptr, SkinUI::CBitmapDCCache::Find(bitmap));
  // The raw call draws an image the cache holds from the cache's DC.
  const RECT elsewhere = {5, 5, 9, 9};
  const RECT noCorners = {0, 0, 0, 0};
  // Draws into 5..9 from source 0..4, so canvas x 8 shows source x 3.
  CRenderer::DrawImage(canvas.Dc(), bitmap, elsewhere, elsewhere, item, noCorners, false);
  EXPECT_EQ(3, SourceX(canvas.At(8, 8)));
  // Removing all images drops the kept DC and deletes the bitmap. GetObjectType returns 0 for a
  // handle that no longer exists.
  m_host.RemoveAllImages();
  EXPECT_EQ(nullptr, SkinUI::CBitmapDCCache::Find(bitmap));
  EXPECT_EQ(0, GetObjectType(bitmap)) << "the bitmap was deleted";
}

TEST_F(DrawImageSpecTest, KeptDCsAreBoundedAndEveryImageStillDraws) {
  // Eight more images than the cache holds, each filled with its own colour i + 1.
  const int images = SkinUI::CBitmapDCCache::kCapacity + 8;
  std::vector<ImageDrawSpec> specs(images);
  PixelCanvas& canvas = Canvas("many", images * 2, 2, 0);
  for (int i = 0; i < images; ++i) {
    const std::wstring name = L"many" + std::to_wstring(i) + L".png";
    Register(name.c_str(), MakeImage(2, 2, [i](int, int) { return 0xFF000000 | static_cast<DWORD>(i + 1); }));
    specs[i].SetAttributeText(name.c_str());
  }
  // The second round redraws images whose DCs were pushed out in the first, so each must still
  // draw after losing its cached DC.
  for (int round = 0; round < 2; ++round) {
    canvas.Fill(0);
    for (int i = 0; i < images; ++i) {
      const RECT item = {2 * i, 0, 2 * i + 2, 2};
      ASSERT_TRUE(CRenderer::DrawImageSpec(canvas.Dc(), &m_host, item, item, specs[i]));
    }
    for (int i = 0; i < images; ++i) {
      EXPECT_EQ(0xFF000000 | static_cast<DWORD>(i + 1), canvas.At(2 * i + 1, 1)) << "image " << i;
    }
    // Checked after every round: however many images are drawn, the cache holds at most kCapacity
    // DCs.
    EXPECT_LE(SkinUI::CBitmapDCCache::Size(), SkinUI::CBitmapDCCache::kCapacity);
  }
}
