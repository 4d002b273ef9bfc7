/*
 * Tests CPaintHost's registry of fonts, images, default attribute lists, default colours, language
 * texts, plug-ins and the HSL setting. Each test builds one or more hosts and checks that lookups
 * try the host's own set before the process-wide set from SharedResources(). It also checks that
 * GDI objects replaced or removed by the host are deleted. Several tests change process-wide state
 * (the shared set, language texts, plug-ins, HSL) and remove or restore it at the end, so later
 * tests see the starting values.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/render/PixelCanvas.h"
#include "ui/render/ImageData.h"
#include "ui/render/Renderer.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CRenderer;
using SkinUI::CUIString;
using SkinUI::FontData;
using SkinUI::HostResources;
using SkinUI::ImageData;

namespace {

// Reads the stock GUI font's LOGFONTW, the base the host's fonts are expected to copy; if
// GetObjectW fails the record stays zeroed.
LOGFONTW DefaultGuiFont() {
  LOGFONTW font = {};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
  return font;
}

// Returns the LOGFONTW that GDI holds for a handle, so tests check the font actually created and
// not just the host's own record of it.
LOGFONTW Describe(HFONT font) {
  LOGFONTW description = {};
  GetObjectW(font, sizeof(description), &description);
  return description;
}

// GetObjectType gives 0 once a handle no longer names a GDI object, so this tells whether the host
// has deleted a font or bitmap.
bool IsDeleted(HGDIOBJ object) {
  return GetObjectType(object) == 0;
}

}  // namespace

// ---- Fonts ----

TEST(PaintHostFonts, SharedDefaultFontComesFromTheDefaultGuiFont) {
  // A fresh host has no default font of its own, so its default record is the shared one, which
  // copies the stock GUI font but with DEFAULT_CHARSET.
  CPaintHost host;
  const LOGFONTW gui = DefaultGuiFont();
  const FontData* shared = host.DefaultFontInfo();
  EXPECT_EQ(&CPaintHost::SharedResources().defaultFont, shared) << "a host without its own default font";
  EXPECT_STREQ(gui.lfFaceName, shared->faceName.GetData());
  // The record keeps the negated lfHeight as its size.
  EXPECT_EQ(-gui.lfHeight, shared->size);
  EXPECT_EQ(gui.lfWeight >= FW_BOLD, shared->bold);
  EXPECT_EQ(DEFAULT_CHARSET, Describe(shared->font).lfCharSet);
  EXPECT_GT(shared->textMetrics.tmHeight, 0) << "measured on demand";
  // Id -1 names the default font, and any unregistered id such as 77 falls back to it as well.
  EXPECT_EQ(shared->font, host.FindFont(-1));
  EXPECT_EQ(shared->font, host.FindFont(77));
  EXPECT_EQ(shared, host.FontInfo(77));
}

TEST(PaintHostFonts, FontsAreMadeFromTheDefaultGuiFont) {
  CPaintHost host;
  const LOGFONTW gui = DefaultGuiFont();
  // The four flags after the size are all false here and all true for the styled font, so each
  // style field of the created font can be checked.
  HFONT plain = host.AddFont(1, L"Tahoma", 17, false, false, false, false);
  HFONT styled = host.AddFont(2, L"Tahoma", 12, true, true, true, true);
  ASSERT_NE(nullptr, plain);
  ASSERT_NE(nullptr, styled);
  const LOGFONTW a = Describe(plain);
  const LOGFONTW b = Describe(styled);
  // A size of 17 becomes lfHeight -17, a character height rather than a cell height.
  EXPECT_EQ(-17, a.lfHeight);
  EXPECT_EQ(gui.lfWeight, a.lfWeight);
  EXPECT_EQ(gui.lfWeight + 700, b.lfWeight) << "bold adds 700";
  EXPECT_EQ(1, b.lfUnderline);
  EXPECT_EQ(1, b.lfItalic);
  EXPECT_EQ(1, b.lfStrikeOut);
  EXPECT_EQ(DEFAULT_CHARSET, a.lfCharSet);
  // Face names keep at most the 31 characters a LOGFONTW holds.
  HFONT longName = host.AddFont(3, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 10, false, false, false, false);
  ASSERT_NE(nullptr, longName);
  EXPECT_STREQ(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", Describe(longName).lfFaceName);
}

TEST(PaintHostFonts, RegisteringAnIdAgainReplacesAndDeletesTheFont) {
  CPaintHost host;
  // Both calls use id 5, so the second must delete the first handle and leave a single entry.
  HFONT first = host.AddFont(5, L"Tahoma", 12, false, false, false, false);
  HFONT second = host.AddFont(5, L"Tahoma", 20, false, false, false, false);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(IsDeleted(first));
  EXPECT_EQ(second, host.FindFont(5));
  EXPECT_EQ(1, host.OwnResources().fonts.GetSize());
  EXPECT_EQ(20, host.FontInfo(5)->size);
  // FontInfo also accepts a font handle and finds the record holding it.
  EXPECT_EQ(second, host.FontInfo(second)->font);
  EXPECT_GT(host.FontInfo(5)->textMetrics.tmHeight, 0);
}

// A description lookup matches only when the face name (case-sensitively), the size and every
// style flag are equal; a null face never matches.
TEST(PaintHostFonts, FindByDescriptionNeedsAnExactMatch) {
  CPaintHost host;
  HFONT font = host.AddFont(1, L"Tahoma", 12, true, false, false, false);
  EXPECT_EQ(font, host.FindFont(L"Tahoma", 12, true, false, false, false));
  EXPECT_EQ(nullptr, host.FindFont(L"tahoma", 12, true, false, false, false));
  EXPECT_EQ(nullptr, host.FindFont(L"Tahoma", 13, true, false, false, false));
  EXPECT_EQ(nullptr, host.FindFont(L"Tahoma", 12, false, false, false, false));
  EXPECT_EQ(nullptr, host.FindFont(L"Tahoma", 12, true, true, false, false));
  EXPECT_EQ(nullptr, host.FindFont(nullptr, 12, true, false, false, false));
  // Unknown handles give the default font's record.
  EXPECT_EQ(host.DefaultFontInfo(), host.FontInfo(reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT))));
}

// SetDefaultFont writes into the calling host's own set; other hosts keep the shared default.
TEST(PaintHostFonts, OwnDefaultFontReplacesTheSharedOneForThisHostOnly) {
  CPaintHost host;
  CPaintHost other;
  const HFONT sharedFont = CPaintHost::SharedResources().defaultFont.font;
  host.SetDefaultFont(L"Tahoma", 21, false, false, false, false);
  EXPECT_EQ(&host.OwnResources().defaultFont, host.DefaultFontInfo());
  EXPECT_EQ(21, host.DefaultFontInfo()->size);
  EXPECT_EQ(sharedFont, other.DefaultFontInfo()->font);
  const HFONT firstOwn = host.DefaultFontInfo()->font;
  // Setting an own default a second time deletes the previous own handle.
  host.SetDefaultFont(L"Tahoma", 22, false, false, false, false);
  EXPECT_TRUE(IsDeleted(firstOwn));
  EXPECT_EQ(host.DefaultFontInfo()->font, host.FindFont(-1));
}

TEST(PaintHostFonts, SharedRegistrationsAreSeenByEveryHost) {
  CPaintHost host;
  CPaintHost other;
  // The trailing true registers the font in the shared set, so a host with no font 40 of its own
  // finds it too.
  HFONT shared = host.AddFont(40, L"Tahoma", 15, false, false, false, false, true);
  EXPECT_EQ(shared, other.FindFont(40));
  // With shared use switched on, an ordinary AddFont goes to the shared set and the host's own set
  // stays empty.
  host.SetUseSharedResources(true);
  HFONT redirected = host.AddFont(41, L"Tahoma", 16, false, false, false, false);
  EXPECT_EQ(redirected, other.FindFont(41));
  EXPECT_EQ(0, host.OwnResources().fonts.GetSize());
  // A host's own font of the same id comes first.
  HFONT own = other.AddFont(40, L"Tahoma", 18, false, false, false, false);
  EXPECT_EQ(own, other.FindFont(40));
  EXPECT_EQ(shared, host.FindFont(40));
  // Shared fonts are keyed by the id's text; removing them keeps the process-wide set clean for
  // later tests and deletes the handle.
  CPaintHost::SharedResources().RemoveFont(L"40");
  CPaintHost::SharedResources().RemoveFont(L"41");
  EXPECT_TRUE(IsDeleted(shared));
}

// The host's destructor deletes every font in its own set, its own default font included.
TEST(PaintHostFonts, DestroyingTheHostDeletesItsFonts) {
  HFONT font;
  HFONT defaultFont;
  {
    CPaintHost host;
    font = host.AddFont(1, L"Tahoma", 12, false, false, false, false);
    host.SetDefaultFont(L"Tahoma", 13, false, false, false, false);
    defaultFont = host.DefaultFontInfo()->font;
  }
  EXPECT_TRUE(IsDeleted(font));
  EXPECT_TRUE(IsDeleted(defaultFont));
}

// ---- Images ----

TEST(PaintHostImages, ColourImagesAreRegisteredAndReplaced) {
  // A name of the form #AARRGGBB with the colour type yields a 1 x 1 bitmap of that colour.
  CPaintHost host;
  ImageData* first = host.AddImage(L"#80FF0000", CRenderer::kColorType);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(1, first->width);
  // The stored pixel is premultiplied: red 0xFF scaled by alpha 0x80 out of 255 gives 0x80, so
  // #80FF0000 becomes 0x80800000.
  EXPECT_EQ(0x80800000u, *reinterpret_cast<DWORD*>(first->bits));
  EXPECT_STREQ(CRenderer::kColorType, first->resourceType.GetData());
  EXPECT_EQ(first, host.FindImage(L"#80FF0000"));
  const HBITMAP firstBitmap = first->bitmap;
  // The fourth argument marks the image as following the HSL setting; such images keep the loaded
  // pixels in unadjustedBits, equal to bits while HSL is off.
  ImageData* second = host.AddImage(L"#80FF0000", CRenderer::kColorType, 0, true);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(IsDeleted(firstBitmap));
  EXPECT_EQ(second, host.FindImage(L"#80FF0000"));
  EXPECT_TRUE(second->useHsl);
  ASSERT_NE(nullptr, second->unadjustedBits);
  // Four bytes are the single pixel of the 1 x 1 image.
  EXPECT_EQ(0, memcmp(second->unadjustedBits, second->bits, 4));
  // A colour whose text starts with a digit is still a colour, not a resource id.
  ImageData* digits = host.AddImage(L"40112233", CRenderer::kColorType);
  ASSERT_NE(nullptr, digits);
  // The top byte is the alpha, showing the leading 40 was read as the colour's AA part.
  EXPECT_EQ(0x40u, *reinterpret_cast<DWORD*>(digits->bits) >> 24);
}

TEST(PaintHostImages, BadNamesAndFailedLoadsRegisterNothing) {
  CPaintHost host;
  // Null, empty and missing names all return nullptr and leave the host's image set empty.
  EXPECT_EQ(nullptr, host.AddImage(nullptr));
  EXPECT_EQ(nullptr, host.AddImage(L""));
  EXPECT_EQ(nullptr, host.AddImage(L"no-such-image.png"));
  EXPECT_EQ(nullptr, host.FindImageOrLoad(L"no-such-image.png"));
  EXPECT_EQ(nullptr, host.FindImage(nullptr));
  EXPECT_EQ(0, host.OwnResources().images.GetSize());
}

TEST(PaintHostImages, HostSetFirstThenSharedSet) {
  CPaintHost host;
  CPaintHost other;
  // The fifth argument registers the image in the shared set.
  ImageData* shared = host.AddImage(L"#FF0000FF", CRenderer::kColorType, 0, false, true);
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(shared, other.FindImage(L"#FF0000FF"));
  ImageData* own = other.AddImage(L"#FF0000FF", CRenderer::kColorType);
  EXPECT_EQ(own, other.FindImage(L"#FF0000FF"));
  EXPECT_EQ(shared, host.FindImage(L"#FF0000FF"));
  // Once the shared entry is removed, a host without an own entry of that name finds nothing.
  CPaintHost::SharedResources().RemoveImage(L"#FF0000FF");
  EXPECT_EQ(nullptr, host.FindImage(L"#FF0000FF"));
}

TEST(PaintHostImages, FindImageOrLoadRegistersWhereTheHostRegisters) {
  CPaintHost host;
  // On a miss the image is loaded and stored in the host's own set; the second call returns that
  // same record instead of loading again.
  ImageData* loaded = host.FindImageOrLoad(L"#FF00FF00", CRenderer::kColorType);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(loaded, host.OwnResources().images.Find(L"#FF00FF00"));
  EXPECT_EQ(loaded, host.FindImageOrLoad(L"#FF00FF00", CRenderer::kColorType));
  host.SetUseSharedResources(true);
  // With shared use on, the loaded image goes to the shared set instead.
  ImageData* shared = host.FindImageOrLoad(L"#FF00FF01", CRenderer::kColorType);
  EXPECT_EQ(shared, CPaintHost::SharedResources().images.Find(L"#FF00FF01"));
  CPaintHost::SharedResources().RemoveImage(L"#FF00FF01");
}

// The test executable carries PNG resource 102 (3 x 2) and PNG resource A102 (2 x 3).
TEST(PaintHostImages, TypedNamesStartingWithADigitAreResourceIds) {
  // Resources are looked up in the module set here, the test executable itself.
  CPaintHost::SetModuleInstance(GetModuleHandleW(nullptr));
  CPaintHost host;
  // "102" starts with a digit, so it is taken as resource id 102, the 3-pixel-wide image.
  ImageData* byId = host.AddImage(L"102", L"PNG");
  ASSERT_NE(nullptr, byId);
  EXPECT_EQ(3, byId->width);
  EXPECT_STREQ(L"PNG", byId->resourceType.GetData());
  // "a102" is a resource name; Windows compares resource names without regard to case, so it finds
  // A102, 2 pixels wide.
  ImageData* byName = host.AddImage(L"a102", L"PNG");
  ASSERT_NE(nullptr, byName);
  EXPECT_EQ(2, byName->width);
}

TEST(PaintHostImages, RemoveAllReleasesTheImages) {
  CPaintHost host;
  ImageData* image = host.AddImage(L"#FF123456", CRenderer::kColorType);
  ASSERT_NE(nullptr, image);
  const HBITMAP bitmap = image->bitmap;
  // RemoveAllImages deletes each bitmap as well as emptying the set.
  host.RemoveAllImages();
  EXPECT_TRUE(IsDeleted(bitmap));
  EXPECT_EQ(nullptr, host.FindImage(L"#FF123456"));
}

// ---- Default attribute lists, colours ----

TEST(PaintHostDefaults, AttributeListsHostFirstThenShared) {
  CPaintHost host;
  CPaintHost other;
  // Attribute lists are kept per control class name, and a second add for the same name replaces
  // the list rather than appending to it.
  host.AddDefaultAttributes(L"Button", L"width=\"46\"");
  EXPECT_STREQ(L"width=\"46\"", host.DefaultAttributes(L"Button"));
  EXPECT_EQ(nullptr, other.DefaultAttributes(L"Button"));
  EXPECT_EQ(nullptr, host.DefaultAttributes(L"button")) << "class names are exact";
  host.AddDefaultAttributes(L"Button", L"height=\"32\"");
  EXPECT_STREQ(L"height=\"32\"", host.DefaultAttributes(L"Button"));
  // The trailing true stores the list in the shared set, seen by any host without its own list for
  // that class.
  other.AddDefaultAttributes(L"Label", L"shared", true);
  EXPECT_STREQ(L"shared", host.DefaultAttributes(L"Label"));
  host.AddDefaultAttributes(L"Label", L"own");
  EXPECT_STREQ(L"own", host.DefaultAttributes(L"Label"));
  // Clearing the shared lists leaves other with nothing, while host still holds its own Label
  // list.
  other.RemoveAllDefaultAttributes(true);
  EXPECT_EQ(nullptr, other.DefaultAttributes(L"Label"));
  EXPECT_EQ(nullptr, host.DefaultAttributes(nullptr));
}

TEST(PaintHostDefaults, ColoursStartFromTheSharedSet) {
  CPaintHost host;
  // These values assume the shared colours are unchanged;
  // SharedColourChangesReachHostsThatFollowIt puts the link colour back at its end.
  EXPECT_EQ(0xFFA7A6AAu, host.DefaultDisabledColor());
  EXPECT_EQ(0xFF000000u, host.DefaultFontColor());
  EXPECT_EQ(0xFF0000FFu, host.DefaultLinkColor());
  EXPECT_EQ(0xFFD3215Fu, host.DefaultLinkHoverColor());
  EXPECT_EQ(0xFFBAE4FFu, host.DefaultSelectedColor());
}

TEST(PaintHostDefaults, SharedColourChangesReachHostsThatFollowIt) {
  CPaintHost following;
  CPaintHost diverged;
  diverged.SetDefaultLinkColor(0xFF112233);
  // With true the shared colour is written as well, and a host that has no colour of its own
  // follows it.
  following.SetDefaultLinkColor(0xFF445566, true);
  EXPECT_EQ(0xFF445566u, following.DefaultLinkColor());
  EXPECT_EQ(0xFF445566u, CPaintHost::SharedResources().linkColor);
  EXPECT_EQ(0xFF112233u, diverged.DefaultLinkColor());
  // diverged already has its own link colour, so only the shared value changes, as fresh shows.
  diverged.SetDefaultLinkColor(0xFF778899, true);
  EXPECT_EQ(0xFF112233u, diverged.DefaultLinkColor()) << "the host had its own colour";
  EXPECT_EQ(0xFF445566u, following.DefaultLinkColor()) << "only the calling host follows";
  CPaintHost fresh;
  EXPECT_EQ(0xFF778899u, fresh.DefaultLinkColor());
  // Restores the shared link colour to the value ColoursStartFromTheSharedSet expects.
  following.SetDefaultLinkColor(0xFF0000FF, true);
}

// ---- Language texts ----

TEST(PaintHostLanguage, TokensOfRegisteredTextsAreExpanded) {
  // Language texts are process-wide, keyed by number.
  CPaintHost::AddLanguageText(12, L"Hello");
  CPaintHost::AddLanguageText(0, L"Zero");
  // Each %{n} with a registered n is replaced; unknown ids, non-digits, an unclosed brace, a space
  // after %, and an id too large for its type are left as written. Empty braces read as id 0, and
  // in %%{12} only the second % starts a token.
  struct Case {
    const wchar_t* text;
    const wchar_t* expanded;
  } cases[] = {
      {L"A %{12} and %{12}", L"A Hello and Hello"},
      {L"%{x} %{99}", L"%{x} %{99}"},
      {L"%{}", L"Zero"},
      {L"%{12", L"%{12"},
      {L"%%{12}%", L"%Hello%"},
      {L"100% {12}", L"100% {12}"},
      {L"no tokens", L"no tokens"},
      {L"%{99999999999}", L"%{99999999999}"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    CUIString text(c.text);
    CPaintHost::ExpandLanguageTokens(text);
    EXPECT_STREQ(c.expanded, text.GetData());
  }
  // Removes the texts so later tests start with none.
  CPaintHost::RemoveAllLanguageTexts();
}

TEST(PaintHostLanguage, RegisteringATextAgainReplacesIt) {
  CPaintHost::AddLanguageText(3, L"one");
  CPaintHost::AddLanguageText(3, L"two");
  EXPECT_STREQ(L"two", CPaintHost::LanguageText(3));
  // A removed id reads back as nullptr; the second removal is made for an id that is no longer
  // present.
  CPaintHost::RemoveLanguageText(3);
  EXPECT_EQ(nullptr, CPaintHost::LanguageText(3));
  CPaintHost::RemoveLanguageText(3);
}

// A text that holds its own token must not expand without end.
TEST(PaintHostLanguage, ATextHoldingItsOwnTokenExpandsOnce) {
  // Inserted text is not scanned again, so a text containing its own token is expanded only once
  // per occurrence.
  CPaintHost::AddLanguageText(1, L"x%{1}");
  CUIString text(L"%{1} %{1}");
  CPaintHost::ExpandLanguageTokens(text);
  EXPECT_STREQ(L"x%{1} x%{1}", text.GetData());
  CPaintHost::RemoveAllLanguageTexts();
}

// ---- Plug-ins and HSL ----

TEST(PaintHostPlugins, OnlyModulesWithTheEntryPointAreRecorded) {
  // LoadPlugin fails for a null path, a module that cannot load, and a module without a
  // CreateControl export.
  EXPECT_FALSE(CPaintHost::LoadPlugin(nullptr));
  EXPECT_FALSE(CPaintHost::LoadPlugin(L"no-such-plugin.dll"));
  EXPECT_FALSE(CPaintHost::LoadPlugin(L"msimg32.dll"));
  EXPECT_EQ(0, CPaintHost::Plugins().GetSize());
  const std::wstring plugin = rendertest::ExecutableFolder() + L"paint_host_plugin_fixture.dll";
  EXPECT_TRUE(CPaintHost::LoadPlugin(plugin.c_str()));
  // Loading the same module twice succeeds but records it only once.
  EXPECT_TRUE(CPaintHost::LoadPlugin(plugin.c_str()));
  ASSERT_EQ(1, CPaintHost::Plugins().GetSize());
  // The recorded entry is the module's CreateControl address.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(plugin.c_str()), "CreateControl")),
            CPaintHost::Plugins()[0]);
}

TEST(PaintHostHsl, SettingIsClampedAndRecoloursImagesThatFollowIt) {
  short h = 0, s = 0, l = 0;
  // Hsl reports whether the setting is on and fills in its values, which start at 180, 100, 100,
  // the values that leave pixels unchanged.
  EXPECT_FALSE(CPaintHost::Hsl(&h, &s, &l));
  EXPECT_EQ(180, h);
  EXPECT_EQ(100, s);
  EXPECT_EQ(100, l);
  CPaintHost::SetHsl(false, 10, 10, 10);
  CPaintHost::Hsl(&h, &s, &l);
  EXPECT_EQ(180, h) << "off stays off and unchanged";

  // Without a window the host is in no host list: its images go to the shared set, which
  // SetHsl recolours as well.
  CPaintHost host;
  // Both images go to the shared set; only the first follows HSL.
  ImageData* follows = host.AddImage(L"#FFFF0000", CRenderer::kColorType, 0, true, true);
  ImageData* fixed = host.AddImage(L"#FFFF0001", CRenderer::kColorType, 0, false, true);
  ASSERT_NE(nullptr, follows);
  ASSERT_NE(nullptr, fixed);
  CPaintHost::SetHsl(true, 300, 100, 100);  // red turned by 120 degrees: green
  EXPECT_TRUE(CPaintHost::Hsl(&h, &s, &l));
  EXPECT_EQ(0xFF00FF00u, *reinterpret_cast<DWORD*>(follows->bits)) << std::hex
                                                                   << *reinterpret_cast<DWORD*>(follows->bits);
  // An image not marked to follow HSL keeps its loaded pixel.
  EXPECT_EQ(0xFFFF0001u, *reinterpret_cast<DWORD*>(fixed->bits));
  // Images loaded while the setting is on are recoloured at once.
  ImageData* later = host.AddImage(L"#FFFF0002", CRenderer::kColorType, 0, true);
  ASSERT_NE(nullptr, later);
  // A green channel above 0xF0 shows the new red pixel was turned toward green on load.
  EXPECT_GT(*reinterpret_cast<DWORD*>(later->bits) & 0xFF00, 0xF000u);

  // Values are clamped: hue 400 to 360, saturation -5 to 0, lightness 250 to 200.
  CPaintHost::SetHsl(true, 400, -5, 250);
  CPaintHost::Hsl(&h, &s, &l);
  EXPECT_EQ(360, h);
  EXPECT_EQ(0, s);
  EXPECT_EQ(200, l);
  // Back at 180, 100, 100 the following image is rebuilt from its unadjusted pixels.
  CPaintHost::SetHsl(true, 180, 100, 100);
  EXPECT_EQ(0xFFFF0000u, *reinterpret_cast<DWORD*>(follows->bits)) << "back to the loaded pixels";
  CPaintHost::SetHsl(false, 180, 100, 100);
  // Null out-pointers are accepted when only the on/off result is wanted.
  EXPECT_FALSE(CPaintHost::Hsl(nullptr, nullptr, nullptr));
  // Clears the shared images this test created.
  CPaintHost::SharedResources().RemoveAllImages();
}
