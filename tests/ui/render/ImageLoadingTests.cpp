/*
 * Checks how CRenderer::LoadImageData finds and decodes images from an in-memory archive, a
 * password-protected archive file, a resource folder, a plain path, module resources and colour
 * strings, and how LoadImageFromPixels, FreeImageData and the HSL helpers treat pixels. Every
 * decoded copy of test.png goes through ExpectTestImage, which checks its six pixels and its
 * backing DIB section and then frees it. The ImageLoading fixture resets the resource settings
 * before and after each test, because the archive, folder and module set through CPaintHost's
 * static calls stay in force for later loads. All pixels are read as premultiplied 0xAARRGGBB
 * values.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/ui/markup/UiTestFiles.h"
#include "tests/ui/render/ImageFormatSamples.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::ImageData;

namespace {

// User and kernel time this thread has used, in milliseconds.
ULONGLONG ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  // A failed GetThreadTimes is reported as 0 rather than as an error.
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  // Each FILETIME arrives as two 32-bit halves; the high half is shifted up 32 bits and joined
  // with the low half to give one 64-bit count.
  const ULONGLONG k = (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
  const ULONGLONG u = (static_cast<ULONGLONG>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  // FILETIME counts 100-nanosecond units, so dividing by 10,000 gives milliseconds: 25,000,000
  // units of combined kernel and user time become 2,500 ms.
  return (k + u) / 10000;
}

// Pixels of test.png after loading, as 0xAARRGGBB: opaque red, red at alpha 128
// (premultiplied to 128), transparent, opaque magenta, opaque white, (200,100,50) at alpha 64.
const DWORD kTestPixels[6] = {0xFFFF0000, 0x80800000, 0x00000000, 0xFFFF00FF, 0xFFFFFFFF, 0x4032190C};

// Copies width*height four-byte pixels from the image's bit buffer in memory order; for a top-down
// DIB that is row by row from the top, so index 3 of a 3x2 image is the first pixel of the second
// row. The image must be non-null.
std::vector<DWORD> Pixels(const ImageData* image) {
  std::vector<DWORD> pixels(static_cast<size_t>(image->width) * image->height);
  memcpy(pixels.data(), image->bits, pixels.size() * 4);
  return pixels;
}

// Takes ownership of the image and frees it at the end, so a caller must not touch it afterwards.
void ExpectTestImage(ImageData* image) {
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(3, image->width);
  EXPECT_EQ(2, image->height);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ(std::vector<DWORD>(kTestPixels, kTestPixels + 6), Pixels(image));
  // A 32-bit top-down DIB section: the first pixel in memory is the top-left one.
  DIBSECTION dib = {};
  // GetObjectW returns the number of bytes it filled, and only a DIB section fills a whole
  // DIBSECTION, so this equality proves the bitmap is one.
  ASSERT_EQ(static_cast<int>(sizeof(dib)), GetObjectW(image->bitmap, sizeof(dib), &dib));
  EXPECT_EQ(32, dib.dsBmih.biBitCount);
  // bmHeight is the absolute row count; top-down order is proved through GetPixel below.
  EXPECT_EQ(2, dib.dsBm.bmHeight);
  // The record's bits pointer must be the DIB section's own memory, so changes written through
  // image->bits show in the bitmap.
  EXPECT_EQ(image->bits, dib.dsBm.bmBits);
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, image->bitmap);
  // GetPixel(dc, 0, 1) reads the first pixel of the second row, index 3 of kTestPixels (opaque
  // magenta), and (0, 0) reads opaque red; both matching proves rows are stored top-down.
  EXPECT_EQ(RGB(255, 0, 0), GetPixel(dc, 0, 0));
  EXPECT_EQ(RGB(255, 0, 255), GetPixel(dc, 0, 1));
  // The old bitmap is selected back before the DC is deleted, so the image's bitmap is no longer
  // selected when FreeImageData releases it.
  SelectObject(dc, old);
  DeleteDC(dc);
  CRenderer::FreeImageData(image);
}

class ImageLoading : public ::testing::Test {
protected:
  // Resetting on both sides keeps settings from an earlier test, or from this one, from changing
  // where a name is looked up.
  void SetUp() override { uitest::ResetResourceSettings(); }
  void TearDown() override { uitest::ResetResourceSettings(); }
};

}  // namespace

// Archive lookup accepts either separator and ignores letter case, as the second name shows; a
// missing entry, a non-image entry and an empty entry each give null.
TEST_F(ImageLoading, FromTheCachedMemoryArchive) {
  const std::string skin = uitest::ReadFixture(L"skin.zip");
  CPaintHost::SetResourceArchiveData(skin.data(), skin.size());
  ExpectTestImage(CRenderer::LoadImageData(L"img/close.png"));
  ExpectTestImage(CRenderer::LoadImageData(L"IMG\\Close.png"));
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(L"img/missing.png"));
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(L"main.xml"));  // not an image
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(L"empty.xml"));
}

// The archive file is opened for each load; with the wrong password the same entry gives null.
TEST_F(ImageLoading, FromAnEncryptedArchiveFileOpenedPerLoad) {
  uitest::TempFolder folder(L"images");
  ASSERT_TRUE(uitest::WriteBytes(folder.Path() + L"secret.zip", uitest::ReadFixture(L"secret.zip")));
  CPaintHost::SetResourceFolder(folder.Path().c_str());
  CPaintHost::SetResourceArchive(L"secret.zip", false, "s3cret!");
  ExpectTestImage(CRenderer::LoadImageData(L"img/close.png"));
  // A new password takes effect on the next load, so the archive is read again rather than reused
  // from the first load.
  CPaintHost::SetResourceArchive(L"secret.zip", false, "wrong");
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(L"img/close.png"));
  // Nothing stays open: the folder can be removed.
  EXPECT_TRUE(DeleteFileW((folder.Path() + L"secret.zip").c_str()));
}

// Names are looked up below the resource folder first, with either separator; a name found neither
// there nor in an archive is opened as a path of its own, even after an archive has been set.
TEST_F(ImageLoading, FromTheFolderThenFromThePathItself) {
  uitest::TempFolder folder(L"images");
  ASSERT_TRUE(uitest::CopySkinFolder(folder.Path()));
  CPaintHost::SetResourceFolder(folder.Path().c_str());
  ExpectTestImage(CRenderer::LoadImageData(L"img/close.png"));
  ExpectTestImage(CRenderer::LoadImageData(L"img\\close.png"));

  // Not below the folder (nor in the archive): the name is read as a path of its own.
  const std::wstring absolute = uitest::FixturePath(L"test.png");
  ExpectTestImage(CRenderer::LoadImageData(absolute.c_str()));
  const std::string skin = uitest::ReadFixture(L"skin.zip");
  CPaintHost::SetResourceArchiveData(skin.data(), skin.size());
  ExpectTestImage(CRenderer::LoadImageData(absolute.c_str()));
  // A path that exists nowhere gives null rather than an empty image.
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(L"C:\\no\\such\\image.png"));
}

// Resources are taken from the module set as the resource instance, here the test executable: a
// name finds the test image and records its type string, number 102 gives an opaque image two
// pixels wide, and number 103 gives null.
TEST_F(ImageLoading, FromTypedResourcesOfTheResourceInstance) {
  CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));
  ImageData* named = CRenderer::LoadImageData(L"TESTIMG", L"PNG");
  ASSERT_NE(nullptr, named);
  EXPECT_EQ(std::wstring(L"PNG"), named->resourceType.GetData());
  ExpectTestImage(named);
  ImageData* numbered = CRenderer::LoadImageData(MAKEINTRESOURCEW(102), L"PNG");
  ASSERT_NE(nullptr, numbered);
  EXPECT_EQ(2, numbered->width);
  EXPECT_FALSE(numbered->hasAlpha);
  CRenderer::FreeImageData(numbered);
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(MAKEINTRESOURCEW(103), L"PNG"));
}

// A mask colour makes every pixel exactly equal to it fully transparent and marks the image as
// having alpha.
TEST_F(ImageLoading, MaskClearsMatchingOpaquePixels) {
  const std::string skin = uitest::ReadFixture(L"skin.zip");
  CPaintHost::SetResourceArchiveData(skin.data(), skin.size());
  ImageData* plain = CRenderer::LoadImageData(L"img/opaque.png");
  ASSERT_NE(nullptr, plain);
  EXPECT_FALSE(plain->hasAlpha);
  EXPECT_EQ((std::vector<DWORD>{0xFFFF00FF, 0xFF00FF00}), Pixels(plain));
  CRenderer::FreeImageData(plain);

  // 0xFFFF00FF is opaque magenta, the first pixel of opaque.png; the second pixel, opaque green,
  // does not match and is kept.
  ImageData* masked = CRenderer::LoadImageData(L"img/opaque.png", nullptr, 0xFFFF00FF);
  ASSERT_NE(nullptr, masked);
  EXPECT_TRUE(masked->hasAlpha);
  EXPECT_EQ(0xFFFF00FFu, masked->mask);
  EXPECT_EQ((std::vector<DWORD>{0x00000000, 0xFF00FF00}), Pixels(masked));
  CRenderer::FreeImageData(masked);

  // The mask is compared with premultiplied pixels: red at alpha 128 is 0x80800000.
  ImageData* halfRed = CRenderer::LoadImageData(L"img/close.png", nullptr, 0x80800000);
  ASSERT_NE(nullptr, halfRed);
  // Only the half-red pixel at index 1 matched the premultiplied mask; the opaque red at index 0
  // differs in alpha and red, so it stays.
  EXPECT_EQ(0u, Pixels(halfRed)[1]);
  EXPECT_EQ(0xFFFF0000u, Pixels(halfRed)[0]);
  CRenderer::FreeImageData(halfRed);
}

// A colour name loaded with kColorType becomes a 1x1 image: AARRGGBB hex, with or without '#', in
// either case, premultiplied on load so alpha 0x80 with red 0xFF gives red 0x80 and alpha 0 gives
// all zeros. hasAlpha is true only for the two cases whose alpha is below 0xFF.
TEST_F(ImageLoading, ColorImagesAreOnePremultipliedPixel) {
  struct Case {
    const wchar_t* name;
    DWORD pixel;
    bool hasAlpha;
  } cases[] = {
      {L"#80FF0000", 0x80800000, true},
      {L"FF00FF00", 0xFF00FF00, false},
      {L"#ff0000ff", 0xFF0000FF, false},
      {L"#00FFFFFF", 0x00000000, true},
  };
  for (const Case& c : cases) {
    ImageData* image = CRenderer::LoadImageData(c.name, CRenderer::kColorType);
    ASSERT_NE(nullptr, image) << c.name;
    EXPECT_EQ(1, image->width);
    EXPECT_EQ(1, image->height);
    EXPECT_EQ(c.pixel, Pixels(image)[0]) << c.name;
    EXPECT_EQ(c.hasAlpha, image->hasAlpha) << c.name;
    EXPECT_EQ(std::wstring(L"*COLOR*"), image->resourceType.GetData());
    CRenderer::FreeImageData(image);
  }
}

// Truncates test.png at every length from 0 up to one byte short of the whole file and loads each
// prefix.
TEST_F(ImageLoading, BadImagesYieldNothing) {
  const std::string png = uitest::ReadFixture(L"test.png");
  uitest::TempFolder folder(L"badimages");
  const std::wstring path = folder.Path() + L"bad.png";
  // Cut anywhere before the end of the pixel data: nothing. Cut in the closing chunk: the
  // pixels are complete, so a decoded image must be the whole one.
  const size_t closing = png.find("IEND") - 4;
  // Each pass rewrites the same file, so each load sees only that prefix.
  for (size_t length = 0; length < png.size(); ++length) {
    ASSERT_TRUE(uitest::WriteBytes(path, png.substr(0, length)));
    ImageData* image = CRenderer::LoadImageData(path.c_str());
    if (length < closing) {
      EXPECT_EQ(nullptr, image) << "truncated to " << length;
    }
    // For cuts inside the closing chunk either outcome passes, but a decoded image must match all
    // six pixels.
    if (image != nullptr) {
      EXPECT_EQ(std::vector<DWORD>(kTestPixels, kTestPixels + 6), Pixels(image));
      CRenderer::FreeImageData(image);
    }
  }
  // A header that declares 100,000 x 100,000 pixels is refused before work of that size: a
  // bound on this thread's processor time, which waiting on a loaded machine does not add to.
  const ULONGLONG before = ThreadCpuMs();
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(uitest::FixturePath(L"huge_header.png").c_str()));
  // 2000 ms of this thread's processor time leaves room for reading the header but not for
  // handling 10,000,000,000 pixels.
  EXPECT_LT(ThreadCpuMs() - before, 2000u);
  // A non-image file, a null name and a numeric name with no resource type all give null.
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(uitest::FixturePath(L"layout.xml").c_str()));
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(nullptr));
  EXPECT_EQ(nullptr, CRenderer::LoadImageData(MAKEINTRESOURCEW(5)));
}

// Every format the decoder offers is decoded into the same pixels (JPEG within its rounding;
// HDR through the decoder's tone mapping, which keeps 0 and 1).
TEST_F(ImageLoading, EveryOfferedFormatDecodes) {
  // tolerance is the largest difference allowed in any single 8-bit channel of a pixel.
  struct Case {
    const wchar_t* file;
    const unsigned char* bytes;
    size_t size;
    int tolerance;
  } cases[] = {
      {L"sample.bmp", uitest::kSampleBmp, sizeof(uitest::kSampleBmp), 0},
      {L"sample.tga", uitest::kSampleTga, sizeof(uitest::kSampleTga), 0},
      {L"sample.gif", uitest::kSampleGif, sizeof(uitest::kSampleGif), 0},
      {L"sample.jpg", uitest::kSampleJpeg, sizeof(uitest::kSampleJpeg), 8},
      {L"sample.psd", uitest::kSamplePsd, sizeof(uitest::kSamplePsd), 0},
      {L"sample.hdr", uitest::kSampleHdr, sizeof(uitest::kSampleHdr), 1},
      {L"sample.pic", uitest::kSamplePic, sizeof(uitest::kSamplePic), 0},
      {L"sample.ppm", uitest::kSamplePnm, sizeof(uitest::kSamplePnm), 0},
  };
  // Expected pixels in memory order for a 2x2 image: opaque red, green, blue and white, whatever
  // row order the file format itself uses.
  const DWORD expected[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  uitest::TempFolder folder(L"formats");
  for (const Case& c : cases) {
    // The wide name is narrowed one code unit at a time, which reads correctly for ASCII names
    // like these.
    SCOPED_TRACE(testing::Message() << "file " << std::string(c.file, c.file + wcslen(c.file)));
    const std::wstring path = folder.Path() + c.file;
    ASSERT_TRUE(uitest::WriteBytes(path, std::string(reinterpret_cast<const char*>(c.bytes), c.size)));
    ImageData* image = CRenderer::LoadImageData(path.c_str());
    ASSERT_NE(nullptr, image);
    ASSERT_EQ(2, image->width);
    ASSERT_EQ(2, image->height);
    const std::vector<DWORD> pixels = Pixels(image);
    // Each of the four bytes of each pixel is compared on its own, so a tolerance of 8 lets a JPEG
    // channel of 247 pass for 255 but not 246.
    for (int i = 0; i < 4; ++i) {
      for (int shift = 0; shift < 32; shift += 8) {
        const int got = static_cast<int>((pixels[i] >> shift) & 0xFF);
        const int want = static_cast<int>((expected[i] >> shift) & 0xFF);
        EXPECT_LE(abs(got - want), c.tolerance) << "pixel " << i << ": " << std::hex << pixels[i];
      }
    }
    CRenderer::FreeImageData(image);
  }
}

// Input bytes are blue, green, red, alpha and are premultiplied on load: red 255 at alpha 128
// becomes 0x80, green 20 becomes 0x0A and blue 10 becomes 0x05, while the opaque pixel stays
// 0xFF030201.
TEST_F(ImageLoading, FromPixelsPremultipliesWithoutMask) {
  const BYTE pixels[8] = {10, 20, 255, 128, /* */ 1, 2, 3, 255};  // blue, green, red, alpha
  ImageData* image = CRenderer::LoadImageFromPixels(pixels, 2, 1);
  ASSERT_NE(nullptr, image);
  EXPECT_TRUE(image->hasAlpha);
  EXPECT_EQ((std::vector<DWORD>{0x80800A05, 0xFF030201}), Pixels(image));
  CRenderer::FreeImageData(image, false);  // the record stays, emptied
  EXPECT_EQ(nullptr, image->bitmap);
  EXPECT_EQ(nullptr, image->bits);
  // The emptied record belongs to the caller, who deletes it.
  delete image;

  // Null pixels, a zero width and a size of 10,000,000,000 pixels each give null.
  EXPECT_EQ(nullptr, CRenderer::LoadImageFromPixels(nullptr, 2, 1));
  EXPECT_EQ(nullptr, CRenderer::LoadImageFromPixels(pixels, 0, 1));
  EXPECT_EQ(nullptr, CRenderer::LoadImageFromPixels(pixels, 100000, 100000));
  // Freeing null must return without effect.
  CRenderer::FreeImageData(nullptr);
}

// RgbToHsl gives hue in degrees and saturation and lightness from 0 to 1, ignoring alpha, as the
// half-transparent yellow shows. For 0xFF804020, max 128 and min 32 give lightness 160/510 =
// 0.3137, saturation 96/160 = 0.6 and hue 60*(64-32)/96 = 20. HslToRgb writes only the colour
// bytes of its target and keeps its alpha; the round trip is within 1 per channel.
TEST(ImageHsl, ConversionsFollowTheColourWheel) {
  struct Case {
    DWORD color;
    float hue, saturation, lightness;
  } cases[] = {
      {0xFFFF0000, 0, 1, 0.5f},     {0xFF00FF00, 120, 1, 0.5f}, {0xFF0000FF, 240, 1, 0.5f},
      {0xFFFFFFFF, 0, 0, 1},        {0xFF000000, 0, 0, 0},      {0x80FFFF00, 60, 1, 0.5f},
      {0xFF804020, 20, 0.6f, 0.3137f},
  };
  for (const Case& c : cases) {
    float h, s, l;
    CRenderer::RgbToHsl(c.color, &h, &s, &l);
    EXPECT_NEAR(c.hue, h, 0.01) << std::hex << c.color;
    EXPECT_NEAR(c.saturation, s, 0.001) << std::hex << c.color;
    EXPECT_NEAR(c.lightness, l, 0.001) << std::hex << c.color;
    DWORD back = 0x12000000;  // the target's alpha stays
    CRenderer::HslToRgb(&back, h, s, l);
    EXPECT_EQ(0x12u, back >> 24);
    for (int shift = 0; shift < 24; shift += 8) {
      const int expected = static_cast<int>((c.color >> shift) & 0xFF);
      EXPECT_NEAR(expected, static_cast<int>((back >> shift) & 0xFF), 1) << std::hex << c.color;
    }
  }
}

// AdjustImageHsl recolours from unadjustedBits rather than the current pixels, so successive calls
// do not build on each other; hue 180 with saturation and lightness 100 is the neutral setting,
// and hue 300 shifts by +120 degrees.
TEST(ImageHsl, AdjustRecoloursFromTheUnadjustedPixels) {
  const BYTE red[4] = {0, 0, 255, 255};
  ImageData* image = CRenderer::LoadImageFromPixels(red, 1, 1);
  ASSERT_NE(nullptr, image);
  CRenderer::AdjustImageHsl(true, image, 300, 100, 100);  // no useHsl: untouched
  EXPECT_EQ(0xFFFF0000u, Pixels(image)[0]);

  image->useHsl = true;
  // The unadjusted copy must hold the loaded pixels before adjusting, since each adjustment reads
  // its colours from there.
  image->unadjustedBits = static_cast<BYTE*>(malloc(4));
  memcpy(image->unadjustedBits, image->bits, 4);
  CRenderer::AdjustImageHsl(true, image, 300, 100, 100);  // hue + 120: red becomes green
  EXPECT_EQ(0xFF00FF00u, Pixels(image)[0]);
  CRenderer::AdjustImageHsl(true, image, 60, 100, 100);  // hue - 120, wrapped: blue
  EXPECT_EQ(0xFF0000FFu, Pixels(image)[0]);
  CRenderer::AdjustImageHsl(true, image, 180, 100, 0);  // lightness 0: black
  EXPECT_EQ(0xFF000000u, Pixels(image)[0]);
  CRenderer::AdjustImageHsl(true, image, 180, 0, 100);  // saturation 0: grey
  // Saturation 0 at lightness 0.5 gives half of 255, which comes out as 0x7F in each channel.
  EXPECT_EQ(0xFF7F7F7Fu, Pixels(image)[0]);
  CRenderer::AdjustImageHsl(true, image, 180, 100, 100);  // neutral: the loaded pixels again
  EXPECT_EQ(0xFFFF0000u, Pixels(image)[0]);
  CRenderer::AdjustImageHsl(true, image, 300, 100, 100);
  CRenderer::AdjustImageHsl(false, image, 300, 100, 100);  // off: the loaded pixels again
  EXPECT_EQ(0xFFFF0000u, Pixels(image)[0]);
  CRenderer::FreeImageData(image);
  // A null image must be accepted without effect.
  CRenderer::AdjustImageHsl(true, nullptr, 300, 100, 100);
}
