/*
 * Tests that CLayoutBuilder handles bad layout input without failing badly. Malformed or missing
 * documents give null plus an error message. Unknown elements are dropped together with their
 * content, and attribute values that cannot be parsed fall back to zero or defaults. Deep nesting
 * up to the parser's bound and ten thousand siblings still build. The fixture takes the live count
 * of Counted controls in SetUp and, in TearDown, checks that every one made has been deleted.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/support/ControlTestSupport.h"
#include "tests/ui/support/HostWindow.h"
#include "ui/builder/LayoutBuilder.h"
#include "ui/controls/ContainerUI.h"
#include "ui/controls/LabelUI.h"
#include "ui/window/PaintHost.h"

using namespace SkinUI;
using namespace controls_test;

namespace {

// Makes counted containers for "Counted", so that a test sees every control deleted.
class CountedFactory : public IBuilderCallback {
public:
  // Only "Counted", compared without case, gets a control; returning null for any other name
  // leaves that element unknown to the builder.
  CControlUI* CreateCustomControl(const wchar_t* className) override {
    return _wcsicmp(className, L"Counted") == 0 ? new Counted<CContainerUI>() : nullptr;
  }
};

class BuilderBadInput : public ::testing::Test {
protected:
  void SetUp() override { before = LiveCount::Value(); }
  // Compares against the count taken in SetUp, so any control the builder made and did not free
  // fails the test.
  void TearDown() override { EXPECT_EQ(before, LiveCount::Value()); }
  int before = 0;
  CountedFactory factory;
};

TEST_F(BuilderBadInput, MalformedDocumentsGiveNullAndAnError) {
  // The list mixes unclosed tags, truncated markup, an unterminated attribute, an empty document
  // and a file name that does not exist.
  const wchar_t* documents[] = {L"<Window><Label></Window>", L"<", L"<Window", L"<Window a=\"1></Window>", L"",
                                L"no-such-layout.xml"};
  for (const wchar_t* xml : documents) {
    CLayoutBuilder builder;
    EXPECT_EQ(nullptr, builder.Create(xml, nullptr, &factory, nullptr, nullptr)) << testing::PrintToString(std::wstring(xml));
    wchar_t message[100] = {};
    builder.GetLastErrorMessage(message, 100);
    // Every failure leaves a non-empty message.
    EXPECT_NE(L'\0', message[0]) << testing::PrintToString(std::wstring(xml));
  }
  CLayoutBuilder empty;
  // A builder that has never loaded a document gives null from either overload.
  EXPECT_EQ(nullptr, empty.Create(static_cast<IBuilderCallback*>(nullptr), nullptr, nullptr));
  EXPECT_EQ(nullptr, empty.Create(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(BuilderBadInput, UnknownElementsAreSkippedWithEverythingInside) {
  CLayoutBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window><Counted name=\"top\"><Widget><Counted/><Counted/><Label/></Widget><Counted name=\"kept\"/>"
      L"<TreeNode><Counted/></TreeNode><List><Counted/></List></Counted></Window>",
      nullptr, &factory, nullptr, nullptr);
  ASSERT_NE(nullptr, root);
  auto* top = static_cast<CContainerUI*>(root);
  // Widget, TreeNode and List are skipped together with the Counted controls inside them, so only
  // "kept" stays in top.
  ASSERT_EQ(1, top->Count());
  EXPECT_EQ(std::wstring(L"kept"), std::wstring(top->ItemAt(0)->GetName()));
  // top and kept are the only Counted controls still alive.
  EXPECT_EQ(before + 2, LiveCount::Value());
  root->DeleteSelf();
}

TEST_F(BuilderBadInput, MalformedAttributeValuesGiveZeroesNotFailures) {
  HostWindow window(100, 100);
  CLayoutBuilder builder;
  CControlUI* root = builder.Create(
      L"<Window size=\"x,y\" caption=\",,,\" shadowsize=\"-9999999999\" opacity=\"abc\"><Font id=\"x\" name=\"\"/>"
      L"<Image name=\"\" mask=\"#zz\"/><Default value=\"x\"/>"
      L"<VerticalLayout width=\"abc\" height=\"-5\" bkcolor=\"#\" padding=\"1,\" pos=\"9\" float=\"a,b,c\">"
      L"<Label name=\"l\" textpadding=\",,\" align=\"\" font=\"99999999999\" textcolor=\"#gg\" shadowoffset=\"1\" "
      L"luminousfuzzy=\"nan\" multiline=\"yes\"/><Button fadedelta=\"-1\" normalimage=\"file='\" "
      L"fivestatusimage=\"missing.png\" cursor=\"\"/></VerticalLayout></Window>",
      nullptr, nullptr, &window.host, nullptr);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(2, static_cast<CContainerUI*>(root)->Count());
  auto* label = static_cast<CLabelUI*>(static_cast<CContainerUI*>(root)->ItemAt(0));
  // The bad textcolor leaves zero, and "yes" is not read as true for multiline.
  EXPECT_EQ(0u, label->TextColor());
  EXPECT_FALSE(label->IsMultiLine());
  // Attaching, laying out and painting show that the malformed values break neither layout nor
  // drawing.
  ASSERT_TRUE(window.host.AttachRoot(root));
  root->SetItemRect(CUIRect(0, 0, 100, 100), false);
  UpdateWindow(window.Handle());
}

TEST_F(BuilderBadInput, AThousandNestedContainersBuildAndGo) {
  const int depth = 999;  // the parser's bound is 1000 elements deep, the Window included
  std::wstring xml = L"<Window>";
  for (int i = 0; i < depth; ++i) {
    xml += L"<Counted>";
  }
  for (int i = 0; i < depth; ++i) {
    xml += L"</Counted>";
  }
  xml += L"</Window>";
  CLayoutBuilder builder;
  CControlUI* root = builder.Create(xml.c_str(), nullptr, &factory, nullptr, nullptr);
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(before + depth, LiveCount::Value());
  int levels = 1;
  // Walks down through single-child containers and counts each level, the root included.
  for (CContainerUI* c = static_cast<CContainerUI*>(root); c->Count() == 1;
       c = static_cast<CContainerUI*>(c->ItemAt(0))) {
    ++levels;
  }
  EXPECT_EQ(depth, levels);
  root->DeleteSelf();

  // One level more than the parser takes: a clear failure.
  CLayoutBuilder deeper;
  EXPECT_EQ(nullptr, deeper.Create((L"<Window><Counted>" + xml + L"</Counted></Window>").c_str(), nullptr, &factory,
                                   nullptr, nullptr));
}

TEST_F(BuilderBadInput, TenThousandSiblings) {
  std::wstring xml = L"<Window><Counted>";
  for (int i = 0; i < 10000; ++i) {
    xml += L"<Counted name=\"c" + std::to_wstring(i) + L"\"/>";
  }
  xml += L"</Counted></Window>";
  HostWindow window(200, 200);
  CLayoutBuilder builder;
  CControlUI* root = builder.Create(xml.c_str(), nullptr, &factory, &window.host, nullptr);
  ASSERT_NE(nullptr, root);
  auto* container = static_cast<CContainerUI*>(root);
  ASSERT_EQ(10000, container->Count());
  EXPECT_EQ(std::wstring(L"c9999"), std::wstring(container->ItemAt(9999)->GetName()));
  ASSERT_TRUE(window.host.AttachRoot(root));
  // Lookup by name through the host finds the matching control among ten thousand siblings.
  EXPECT_EQ(container->ItemAt(4321), window.host.ControlByName(L"c4321"));
  window.host.AttachRoot(nullptr);
}

}  // namespace
