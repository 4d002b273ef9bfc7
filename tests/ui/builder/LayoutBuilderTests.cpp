/*
 * Tests CLayoutBuilder building control trees from inline XML, from files next to the executable,
 * from Win32 resources and from a zip archive kept in resources. The tests check how element names
 * map to classes and in what order children, Default entries and an element's own attributes
 * apply. They also check that Font, Image, MultiLanguage and Include elements register with a
 * CPaintHost. The uninstaller layout is checked for where its controls land, how they paint and
 * how the close button clicks. InlineBuild deletes the returned root and checks the live-control
 * count in TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/render/PixelCanvas.h"
#include "tests/ui/support/ControlTestSupport.h"
#include "tests/ui/support/HostWindow.h"
#include "ui/builder/LayoutBuilder.h"
#include "ui/controls/ButtonUI.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/HorizontalLayoutUI.h"
#include "ui/controls/LabelUI.h"
#include "ui/controls/VerticalLayoutUI.h"
#include "ui/render/ImageData.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;
using rendertest::Hex;
using rendertest::PixelCanvas;

namespace {

// A clip rectangle large enough to cover every canvas painted here.
const RECT kWhole = {0, 0, 1000, 1000};

// Counts the controls it makes for the element "Counted" and what the host held at the time.
class ProbeCallback : public IBuilderCallback {
public:
  explicit ProbeCallback(CPaintHost* host = nullptr) : host_(host) {}
  // The snapshots show what the builder had already applied to the host by the time it reached
  // this element.
  CControlUI* CreateCustomControl(const wchar_t* className) override {
    names.push_back(className);
    if (_wcsicmp(className, L"Counted") == 0 || _wcsicmp(className, L"Probe") == 0) {
      if (host_ != nullptr) {
        fontFaceAtCreation = std::wstring(host_->FontInfo(0)->faceName);
        initialSizeAtCreation = host_->InitialSize();
        shadowAtCreation = host_->ShadowSize();
      }
      return new Counted<CContainerUI>();
    }
    return nullptr;
  }
  std::vector<std::wstring> names;
  std::wstring fontFaceAtCreation;
  // The -1 values mark that no snapshot was taken.
  SIZE initialSizeAtCreation = {-1, -1};
  int shadowAtCreation = -1;

private:
  CPaintHost* host_;
};

// Gives "(none)" for a missing control, so a failed comparison still prints something readable.
std::wstring Name(CControlUI* control) {
  return control != nullptr ? std::wstring(control->GetName()) : L"(none)";
}

// ---- Inline layouts ----

class InlineBuild : public ::testing::Test {
protected:
  void SetUp() override { before = LiveCount::Value(); }
  // Deleting the root before the count check lets the check catch any control the builder leaked.
  void TearDown() override {
    if (root != nullptr) {
      root->DeleteSelf();
    }
    EXPECT_EQ(before, LiveCount::Value());
  }
  CControlUI* Build(const wchar_t* xml, CPaintHost* host = nullptr, IBuilderCallback* callback = nullptr) {
    CLayoutBuilder builder;
    // With no parent, Create returns the first top-level control, and the fixture owns it from
    // then on.
    root = builder.Create(xml, nullptr, callback, host, nullptr);
    return root;
  }
  CContainerUI* Container() { return static_cast<CContainerUI*>(root); }

  int before = 0;
  CControlUI* root = nullptr;
};

TEST_F(InlineBuild, ClassTableIgnoresCaseAndUnknownElementsVanishWithTheirContent) {
  ProbeCallback callback;
  Build(L"<Window><VerticalLayout name=\"v\">"
        L"<button name=\"b\"/><LABEL name=\"l\"/><Foo name=\"foo\"><Label name=\"inner\"/></Foo>"
        L"<hbox name=\"h\"><Control name=\"c\"/></hbox><VBox name=\"vb\"/><Container name=\"ct\"/>"
        L"<Edit name=\"edit\"><Label name=\"inEdit\"/></Edit><Counted name=\"counted\"/>"
        L"</VerticalLayout></Window>",
        nullptr, &callback);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(std::wstring(L"VerticalLayout"), root->ControlClass());
  CContainerUI* v = Container();
  // Foo and Edit are unknown and vanish together with their labels, which leaves six children.
  ASSERT_EQ(6, v->Count());
  // "hbox" and "VBox" map to the horizontal and vertical layouts, and the callback's Counted is a
  // Container.
  const wchar_t* expected[][2] = {{L"b", L"Button"},           {L"l", L"Label"},
                                  {L"h", L"HorizontalLayout"}, {L"vb", L"VerticalLayout"},
                                  {L"ct", L"Container"},       {L"counted", L"Container"}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::wstring(expected[i][0]), Name(v->ItemAt(i)));
    EXPECT_EQ(std::wstring(expected[i][1]), std::wstring(v->ItemAt(i)->ControlClass()));
  }
  // The hbox keeps its Control child.
  EXPECT_EQ(1, static_cast<CContainerUI*>(v->ItemAt(2))->Count());
  // The callback was asked for the unknown names only, and never for what lay inside them.
  EXPECT_EQ((std::vector<std::wstring>{L"Foo", L"Edit", L"Counted"}), callback.names);
}

TEST_F(InlineBuild, CoverBecomesTheParentsCoverNotAChild) {
  Build(L"<Window><Container><Label name=\"cov\" cover=\"true\"/><Label name=\"child\" cover=\"True\"/>"
        L"</Container></Window>");
  ASSERT_NE(nullptr, root);
  ASSERT_EQ(1, Container()->Count());
  // Only the first label became the container's cover; the second stayed an ordinary child.
  EXPECT_EQ(L"child", Name(Container()->ItemAt(0)));
  EXPECT_EQ(L"cov", Name(root->Cover()));
}

TEST_F(InlineBuild, RootThatIsNotAWindowBuildsItsChildrenOnly) {
  HostWindow window(100, 100);
  Build(L"<Layout size=\"300,300\" bkcolor=\"ffff0000\"><Label name=\"first\"/><Label name=\"second\"/></Layout>",
        &window.host);
  // The first label is the result, and the Layout element's size is not applied to the host.
  EXPECT_EQ(L"first", Name(root));
  EXPECT_EQ(0, window.host.InitialSize().cx);
  EXPECT_EQ(nullptr, root->Parent());
  EXPECT_EQ(nullptr, root->Host());  // detached again: the host binds the tree when it is installed
  // The second top-level control has no parent and was not returned; only the first is ours.
}

TEST_F(InlineBuild, ChildrenComeFirstThenDefaultsThenOwnAttributes) {
  HostWindow window(100, 100);
  Build(L"<Window><Default name=\"Label\" value=\"textcolor=&quot;#ff0000ff&quot; font=&quot;2&quot; "
        L"width=&quot;33&quot;\"/><Default name=\"Button\" value=\"height=&quot;44&quot;\"/>"
        L"<VerticalLayout><Label name=\"own\" font=\"5\"/><Label name=\"plain\"/><button name=\"lower\"/>"
        L"<Button name=\"upper\"/></VerticalLayout></Window>",
        &window.host);
  ASSERT_NE(nullptr, root);
  auto* own = static_cast<CLabelUI*>(Container()->ItemAt(0));
  auto* plain = static_cast<CLabelUI*>(Container()->ItemAt(1));
  // The label's own font="5" wins over the Default's font="2", while textcolor and width come from
  // the Default.
  EXPECT_EQ(5, own->Font());
  EXPECT_EQ(0xFF0000FFu, own->TextColor());
  EXPECT_EQ(33, own->FixedWidth());
  EXPECT_EQ(2, plain->Font());
  // Defaults are looked up with the element name as written.
  EXPECT_EQ(0, Container()->ItemAt(2)->FixedHeight());
  // The Default named "Button" applies only to the element written "Button", not to "button".
  EXPECT_EQ(44, Container()->ItemAt(3)->FixedHeight());
}

TEST_F(InlineBuild, ResourceElementsRegisterWithTheHost) {
  HostWindow window(100, 100);
  Build(L"<Window><Font name=\"Tahoma\" size=\"20\"/><Font id=\"-3\" name=\"Tahoma\"/>"
        L"<FONT ID=\"4\" NAME=\"Courier New\" size=\"17\" bold=\"TRUE\" default=\"true\"/>"
        L"<Font id=\"5\" name=\"Tahoma\"/>"
        L"<MultiLanguage id=\"41\" value=\"forty-one\"/><MultiLanguage value=\"lost\"/>"
        L"<Label name=\"l\" text=\"%{41}\"/></Window>",
        &window.host);
  ASSERT_NE(nullptr, root);
  // The FONT element, written in upper case with id 4 and default="true", also becomes the host's
  // default font.
  EXPECT_EQ(std::wstring(L"Courier New"), std::wstring(window.host.FontInfo(4)->faceName));
  EXPECT_EQ(17, window.host.FontInfo(4)->size);
  EXPECT_TRUE(window.host.FontInfo(4)->bold);
  EXPECT_EQ(std::wstring(L"Courier New"), std::wstring(window.host.DefaultFontInfo()->faceName));
  // A font with no size attribute gets 12.
  EXPECT_EQ(12, window.host.FontInfo(5)->size);  // default size
  // Looking up id -3 gives the default font info.
  EXPECT_EQ(window.host.DefaultFontInfo(), window.host.FontInfo(-3));
  EXPECT_EQ(std::wstring(L"forty-one"), std::wstring(CPaintHost::LanguageText(41)));
  // Language texts are held statically by CPaintHost, so the test removes id 41 to keep later
  // tests independent.
  CPaintHost::RemoveLanguageText(41);
}

TEST_F(InlineBuild, ParentWithoutContainerEndsTheLevel) {
  ProbeCallback callback;
  Build(L"<Window><Label name=\"l\"><Counted/><Counted/></Label><Label name=\"next\"/></Window>", nullptr,
        &callback);
  // The label cannot hold children: its first child was destroyed and the rest never made.
  EXPECT_EQ(L"l", Name(root));
  EXPECT_EQ(1u, callback.names.size());
}

TEST_F(InlineBuild, WithoutAParentTheFirstTopLevelControlIsReturned) {
  CLayoutBuilder builder;
  // The parent is counted, and deleting it at the end frees the four labels too, which the
  // TearDown count confirms.
  CControlUI* parent = new Counted<CVerticalLayoutUI>();
  CControlUI* first = builder.Create(L"<Window><Label name=\"a\"/><Label name=\"b\"/></Window>", nullptr, nullptr,
                                     nullptr, parent);
  EXPECT_EQ(L"a", Name(first));
  EXPECT_EQ(2, static_cast<CContainerUI*>(parent)->Count());
  // Built again from the same document into the same parent.
  EXPECT_EQ(L"a", Name(builder.Create(nullptr, nullptr, parent)));
  EXPECT_EQ(4, static_cast<CContainerUI*>(parent)->Count());
  parent->DeleteSelf();
}

// ---- Includes from files, with the resource folder next to the executable ----

class IncludeBuild : public InlineBuild {
protected:
  void SetUp() override {
    InlineBuild::SetUp();
    // Relative sources then resolve in the builder folder next to the test executable.
    CPaintHost::SetResourceFolder((rendertest::ExecutableFolder() + L"builder\\").c_str());
  }
};

TEST_F(IncludeBuild, CountRepeatsTheIncludedControlsInPlace) {
  HostWindow window(100, 100);
  Build(L"<Window><HorizontalLayout><Control name=\"before\"/>"
        L"<Include source=\"include_item.xml\" count=\"3\"/><Control name=\"after\"/></HorizontalLayout></Window>",
        &window.host);
  ASSERT_NE(nullptr, root);
  // "before", three copies of the two included controls and "after" make 8 children.
  ASSERT_EQ(8, Container()->Count());
  EXPECT_EQ(L"before", Name(Container()->ItemAt(0)));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(L"included", Name(Container()->ItemAt(1 + 2 * i)));
    EXPECT_EQ(L"included_btn", Name(Container()->ItemAt(2 + 2 * i)));
  }
  EXPECT_EQ(L"after", Name(Container()->ItemAt(7)));
  // The included layout's resources reached the host.
  EXPECT_EQ(11, window.host.FontInfo(7)->size);
}

TEST_F(IncludeBuild, MissingSourcesAndBadCountsIncludeNothing) {
  Build(L"<Window><VerticalLayout><Include/><Include source=\"nowhere.xml\"/><Include count=\"2\"/>"
        L"<Include source=\"include_item.xml\" count=\"0\"/><Include source=\"include_item.xml\" count=\"-4\"/>"
        L"<Include source=\"include_item.xml\" count=\"x\"/><Label name=\"kept\"/></VerticalLayout></Window>");
  ASSERT_NE(nullptr, root);
  // An Include with no source, a missing file, or a count of 0, -4 or "x" adds nothing.
  ASSERT_EQ(1, Container()->Count());
  EXPECT_EQ(L"kept", Name(Container()->ItemAt(0)));
}

TEST_F(IncludeBuild, ALayoutIncludingItselfStopsAtTheNestingBound) {
  CLayoutBuilder builder;
  root = builder.Create(L"self_include.xml", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, root);
  int levels = 0;
  for (CControlUI* level = root; level != nullptr; ++levels) {
    auto* container = static_cast<CContainerUI*>(level);
    // Every level ends with a "mark" control, and a level with two children nests the next copy at
    // index 0.
    EXPECT_EQ(L"mark", Name(container->ItemAt(container->Count() - 1)));
    level = container->Count() == 2 ? container->ItemAt(0) : nullptr;
  }
  // The levels are the document itself plus kMaxIncludeDepth nested includes.
  EXPECT_EQ(CLayoutBuilder::kMaxIncludeDepth + 1, levels);
}

TEST_F(IncludeBuild, ImagesGoToTheWindowsOwnSetAndSharedMeansRecolouring) {
  HostWindow window(100, 100);
  Build(L"<Window><Image name=\"../fixtures/test.png\" mask=\"#ffff0000\" shared=\"TRUE\"/>"
        L"<IMAGE NAME=\"../fixtures/opaque.png\"/><Image mask=\"ff000000\"/><Label name=\"l\"/></Window>",
        &window.host);
  ASSERT_NE(nullptr, root);
  // The image goes into the window's own resource set even with shared="TRUE"; shared turns on
  // useHsl, and the mask is read as 0xFFFF0000.
  ImageData* image = static_cast<ImageData*>(window.host.OwnResources().images.Find(L"../fixtures/test.png"));
  ASSERT_NE(nullptr, image);
  EXPECT_TRUE(image->useHsl);
  EXPECT_EQ(0xFFFF0000u, image->mask);
  EXPECT_EQ(nullptr, CPaintHost::SharedResources().images.Find(L"../fixtures/test.png"));
  ImageData* opaque = static_cast<ImageData*>(window.host.OwnResources().images.Find(L"../fixtures/opaque.png"));
  ASSERT_NE(nullptr, opaque);
  // Without shared, useHsl stays false.
  EXPECT_FALSE(opaque->useHsl);
}

TEST_F(InlineBuild, AHostWithoutWindowGetsResourcesButNoWindowAttributes) {
  CPaintHost host;
  Build(L"<Window size=\"408,238\" shadowsize=\"4\"><Font id=\"3\" name=\"Tahoma\" size=\"15\"/>"
        L"<Label name=\"l\"/></Window>",
        &host);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(15, host.FontInfo(3)->size);
  // A host with no window handle still takes the fonts, but not the size or shadowsize.
  EXPECT_EQ(0, host.InitialSize().cx);
  EXPECT_EQ(0, host.ShadowSize());
}

// ---- Layouts from resources ----

TEST_F(InlineBuild, ResourceLayoutsIncludeByResourceId) {
  CLayoutBuilder builder;
  // Layout 203 of type LAYOUT includes another layout by resource id, which puts the two included
  // controls in twice.
  root = builder.Create(MAKEINTRESOURCEW(203), L"LAYOUT", nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, root);
  std::vector<std::wstring> names;
  for (int i = 0; i < Container()->Count(); ++i) {
    names.push_back(Name(Container()->ItemAt(i)));
  }
  EXPECT_EQ((std::vector<std::wstring>{L"before", L"included", L"included_btn", L"included", L"included_btn",
                                       L"after"}),
            names);
  CLayoutBuilder missing;
  // Both a missing id and a missing type give null.
  EXPECT_EQ(nullptr, missing.Create(MAKEINTRESOURCEW(299), L"LAYOUT", nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, missing.Create(MAKEINTRESOURCEW(201), L"NOTYPE", nullptr, nullptr, nullptr));
}

// ---- The uninstaller's own layout ----

struct Expected {
  const wchar_t* what;
  RECT rect;
};

// The window of the uninstaller: 408 x 238 with a 4-pixel shadow around the 400 x 230 layout.
class UninstallerLayout : public ::testing::Test {
protected:
  void SetUp() override {
    // Resource memory stays valid for the whole run, as the archive settings need.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(102), L"ZIPRES");
    ASSERT_NE(nullptr, found);
    // Memory locked from a module resource needs no release and stays valid while the module is
    // loaded.
    zipData = LockResource(LoadResource(nullptr, found));
    zipSize = SizeofResource(nullptr, found);
    ASSERT_NE(nullptr, zipData);
  }
  void Build(const wchar_t* source, const wchar_t* type = nullptr, IBuilderCallback* callback = nullptr) {
    CLayoutBuilder builder;
    root = builder.Create(source, type, callback, &window.host, nullptr);
    ASSERT_NE(nullptr, root);
    // Attaching binds the tree to the host, so ControlByName and mouse messages reach it; the
    // listener records notifications such as "click".
    ASSERT_TRUE(window.host.AttachRoot(root));
    window.host.AddNotifyListener(&log);
    // The layout area is 400 x 230, inset on every side by the 4-pixel shadow.
    root->SetItemRect(CUIRect(4, 4, 404, 234), false);
  }
  void TearDown() override { window.host.RemoveNotifyListener(&log); }
  CControlUI* Find(const wchar_t* name) { return window.host.ControlByName(name); }
  CContainerUI* Row(int index) { return static_cast<CContainerUI*>(static_cast<CContainerUI*>(root)->ItemAt(index)); }
  void CheckRectangles() {
    CContainerUI* vertical = static_cast<CContainerUI*>(root);
    ASSERT_EQ(5, vertical->Count());
    const Expected expected[] = {
        {L"layout", {4, 4, 404, 234}},
        {L"title row", {4, 4, 404, 36}},
        {L"title_lab", {4, 4, 358, 36}},
        {L"close_btn", {358, 4, 404, 36}},
        {L"accent line", {6, 36, 402, 37}},
        {L"logo", {142, 47, 266, 171}},
        {L"bar row", {29, 191, 379, 195}},
        {L"pro_unins_lab", {29, 191, 30, 195}},
        {L"grey rest", {30, 191, 379, 195}},
        {L"status row", {4, 195, 404, 225}},
        {L"status_lab", {29, 195, 299, 223}},
        {L"unins_percent_lab", {299, 195, 379, 225}},
    };
    // Each entry matches the entry at the same index in expected; controls with no name are
    // reached by position.
    CControlUI* actual[] = {root,
                            Row(0),
                            Find(L"title_lab"),
                            Find(L"close_btn"),
                            vertical->ItemAt(1),
                            vertical->ItemAt(2),
                            Row(3),
                            Find(L"pro_unins_lab"),
                            Row(3)->ItemAt(1),
                            Row(4),
                            Find(L"status_lab"),
                            Find(L"unins_percent_lab")};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
      ASSERT_NE(nullptr, actual[i]) << expected[i].what;
      EXPECT_EQ(expected[i].rect, static_cast<RECT>(actual[i]->ItemRect())) << expected[i].what;
    }
  }
  DWORD PaintedAt(int x, int y) {
    PixelCanvas canvas(408, 238, 0xFF000000);
    root->Paint(canvas.Dc(), kWhole, nullptr);
    // The alpha byte is forced to 0xFF, so comparisons look only at colour.
    return canvas.At(x, y) | 0xFF000000;
  }

  const void* zipData = nullptr;
  size_t zipSize = 0;
  HostWindow window{408, 238};
  NotifyLog log;
  CControlUI* root = nullptr;
};

TEST_F(UninstallerLayout, FromTheSkinArchiveEveryControlLandsInPlace) {
  // The archive memory becomes the resource source before "main.xml" is resolved.
  CPaintHost::SetResourceArchiveData(zipData, zipSize);
  Build(L"main.xml");
  EXPECT_EQ(std::wstring(L"VerticalLayout"), root->ControlClass());
  EXPECT_EQ(408, window.host.InitialSize().cx);
  EXPECT_EQ(238, window.host.InitialSize().cy);
  EXPECT_EQ(4, window.host.ShadowSize());
  // The caption attribute gives a band 32 pixels high.
  EXPECT_EQ(32, window.host.CaptionRect().bottom);
  EXPECT_TRUE(window.host.IsLayered());
  EXPECT_EQ(std::wstring(L"\x5FAE\x8F6F\x96C5\x9ED1"), std::wstring(window.host.DefaultFontInfo()->faceName));
  EXPECT_EQ(14, window.host.FontInfo(0)->size);
  CheckRectangles();

  // Widening the bar moves only the bar's two labels.
  Find(L"pro_unins_lab")->SetFixedWidth(100);
  // Laying out again over the same rectangle applies the new width.
  root->SetItemRect(root->ItemRect(), false);
  EXPECT_EQ(CUIRect(29, 191, 129, 195), Find(L"pro_unins_lab")->ItemRect());
  EXPECT_EQ(CUIRect(129, 191, 379, 195), Row(3)->ItemAt(1)->ItemRect());
  EXPECT_EQ(CUIRect(299, 195, 379, 225), Find(L"unins_percent_lab")->ItemRect());
  // The logo stays where it was.
  EXPECT_EQ(CUIRect(142, 47, 266, 171), static_cast<CContainerUI*>(root)->ItemAt(2)->ItemRect());

  // The percentage label shows its new text in the accent colour.
  Find(L"unins_percent_lab")->SetText(L"88%");
  EXPECT_EQ(std::wstring(L"88%"), std::wstring(Find(L"unins_percent_lab")->GetText()));
  PixelCanvas canvas(408, 238, 0xFF000000);
  root->Paint(canvas.Dc(), kWhole, nullptr);
  int accent = 0;
  for (int y = 195; y < 225; ++y) {
    for (int x = 299; x < 379; ++x) {
      // Counts the pixels that lie within 10 per channel of the accent colour inside the label's
      // rectangle.
      accent += rendertest::ChannelDistance(canvas.At(x, y) | 0xFF000000, 0xFFF0543F) <= 10 ? 1 : 0;
    }
  }
  EXPECT_GT(accent, 10);
  // The bar: 100 accent pixels, then grey.
  EXPECT_EQ(0xFFF0543Fu, canvas.At(128, 193) | 0xFF000000) << Hex(canvas.At(128, 193));
  EXPECT_EQ(0xFFA0A0A0u, canvas.At(129, 193) | 0xFF000000) << Hex(canvas.At(129, 193));
}

TEST_F(UninstallerLayout, CloseButtonClicksOnceAndShowsHotAndPushedPictures) {
  CPaintHost::SetResourceArchiveData(zipData, zipSize);
  Build(L"main.xml");
  CControlUI* close = Find(L"close_btn");
  ASSERT_NE(nullptr, close);
  // In its normal state the close button paints white at (360, 6).
  EXPECT_EQ(0xFFFFFFFFu, PaintedAt(360, 6)) << Hex(PaintedAt(360, 6));

  // The coordinates are client coordinates inside the close button's rectangle (358,4)-(404,36).
  window.Send(WM_MOUSEMOVE, 380, 20);
  const DWORD hot = PaintedAt(360, 6);
  EXPECT_GT(rendertest::Red(hot), 0xD0) << Hex(hot);
  EXPECT_LT(rendertest::Green(hot), 0x40) << Hex(hot);
  window.Send(WM_LBUTTONDOWN, 380, 20, MK_LBUTTON);
  const DWORD pushed = PaintedAt(360, 6);
  EXPECT_LE(rendertest::ChannelDistance(pushed, 0xFFB00C1A), 3) << Hex(pushed);
  // A press alone sends no click; the click comes with the release inside the button.
  EXPECT_EQ(0, log.Count(L"click"));
  window.Send(WM_LBUTTONUP, 381, 21);
  ASSERT_EQ(1, log.Count(L"click"));
  for (size_t i = 0; i < log.types.size(); ++i) {
    if (log.types[i] == L"click") {
      EXPECT_EQ(close, log.senders[i]);
    }
  }
  // After the release, with the mouse still over it, the button paints its hot picture again.
  EXPECT_EQ(hot, PaintedAt(360, 6));

  // Pressed inside, released outside: no click.
  window.Send(WM_LBUTTONDOWN, 380, 20, MK_LBUTTON);
  // Moving out while the button is held and releasing outside sends no second click.
  window.Send(WM_MOUSEMOVE, 200, 120, MK_LBUTTON);
  window.Send(WM_LBUTTONUP, 200, 120);
  EXPECT_EQ(1, log.Count(L"click"));
}

TEST_F(UninstallerLayout, FromAResourceTheFontAndWindowComeBeforeTheFirstControl) {
  // A probe element made before any other control sees what the host holds by then.
  ProbeCallback probe(&window.host);
  std::wstring xml =
      L"<Window size=\"408,238\" shadowsize=\"4\"><Font id=\"0\" name=\"Tahoma\" size=\"14\" default=\"true\"/>"
      L"<Probe/></Window>";
  CLayoutBuilder builder;
  CControlUI* first = builder.Create(xml.c_str(), nullptr, &probe, &window.host, nullptr);
  ASSERT_NE(nullptr, first);
  // The window attributes and the Font element were already applied when the Probe control was
  // made.
  EXPECT_EQ(std::wstring(L"Tahoma"), probe.fontFaceAtCreation);
  EXPECT_EQ(408, probe.initialSizeAtCreation.cx);
  EXPECT_EQ(4, probe.shadowAtCreation);
  first->DeleteSelf();

  // Layout 201 from the LAYOUT resources must give the same rectangles as main.xml from the
  // archive.
  Build(MAKEINTRESOURCEW(201), L"LAYOUT");
  CheckRectangles();
}

}  // namespace
