// Bad layouts end in a clear failure (false, a message, a released document) or in a valid
// document, never in a crash or a hang.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/ui/markup/UiTestFiles.h"
#include "tests/ui/markup/XmlErrorText.h"
#include "ui/markup/XmlDocument.h"

using SkinUI::CXmlDocument;
using SkinUI::CXmlNode;
using xmltest::Message;

namespace {

// Walks every element and attribute of a loaded document; returns the element count.
int Walk(CXmlNode node) {
  // Counts this node and all of its following siblings, and recurses into each one's children, so
  // the total covers the whole subtree.
  int count = 0;
  for (; node.IsValid(); node = node.GetSibling()) {
    ++count;
    EXPECT_NE(nullptr, node.GetName());
    EXPECT_NE(nullptr, node.GetValue());
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
      EXPECT_NE(nullptr, node.GetAttributeName(i));
      EXPECT_NE(nullptr, node.GetAttributeValue(i));
    }
    count += Walk(node.GetChild());
  }
  return count;
}

// Loads UTF-8 bytes; a failure must leave a message and a released document.
bool LoadChecked(CXmlDocument& doc, const std::string& bytes) {
  // The load's own result decides which checks apply: a success must give a document that can be
  // walked, and a failure must leave nothing valid plus a message.
  const bool ok = doc.LoadFromMem(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  if (ok) {
    EXPECT_TRUE(doc.IsValid());
    Walk(doc.GetRoot());
  } else {
    EXPECT_FALSE(doc.IsValid());
    EXPECT_FALSE(doc.GetRoot().IsValid());
    EXPECT_FALSE(Message(doc).empty());
  }
  return ok;
}

// For example, a depth of 2 gives "<e><e></e></e>".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<e>";
  for (int i = 0; i < depth; ++i) text += "</e>";
  return text;
}

}  // namespace

TEST(XmlBadInput, EveryPrefixOfARealLayout) {
  const std::string layout = uitest::ReadFixture(L"layout.xml");
  ASSERT_FALSE(layout.empty());
  int ok = 0;
  int failed = 0;
  // The range includes the empty prefix and the complete file.
  for (size_t length = 0; length <= layout.size(); ++length) {
    CXmlDocument doc;
    (LoadChecked(doc, layout.substr(0, length)) ? ok : failed)++;
  }
  CXmlDocument whole;
  EXPECT_TRUE(LoadChecked(whole, layout));
  // The fixture layout contains 14 elements in total.
  EXPECT_EQ(14, Walk(whole.GetRoot()));
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}

TEST(XmlBadInput, FlippedBytesAndRandomBytes) {
  const std::string layout = uitest::ReadFixture(L"layout.xml");
  for (size_t i = 0; i < layout.size(); ++i) {
    for (unsigned char flip : {0x01, 0x20, 0x80}) {
      std::string bytes = layout;
      bytes[i] = static_cast<char>(bytes[i] ^ flip);
      CXmlDocument doc;
      LoadChecked(doc, bytes);
    }
  }
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    // Each round uses a random length from 0 to 2047 bytes, filled with random byte values.
    std::string bytes(rng() % 2048, '\0');
    for (char& ch : bytes) {
      ch = static_cast<char>(rng());
    }
    if (round % 2 == 1) {
      bytes = "<a x=\"" + bytes;  // get past the first checks
    }
    CXmlDocument doc;
    LoadChecked(doc, bytes);
  }
}

TEST(XmlBadInput, UnterminatedCommentsAndDeclarations) {
  for (const char* text : {"<!-- never closed", "<a><!-- never closed</a>", "<?xml version=\"1.0\"",
                           "<a/><!-", "<!", "<?", "<a><!--->"}) {
    CXmlDocument doc;
    LoadChecked(doc, text);
  }
  CXmlDocument doc;
  // A comment left open after the root element still loads, and the root stays intact.
  EXPECT_TRUE(LoadChecked(doc, "<a/><!-- never closed"));
  EXPECT_STREQ(L"a", doc.GetRoot().GetName());
  // Below the root's children the swallowed end tags are missed.
  EXPECT_TRUE(LoadChecked(doc, "<a><!-- never closed</a>"));
  // One level deeper, the open comment swallows the end tags, and the load fails with this
  // message.
  EXPECT_FALSE(LoadChecked(doc, "<a><b><!-- never closed</b></a>"));
  EXPECT_EQ(std::wstring(L"Expected start tag"), Message(doc));
}

TEST(XmlBadInput, TenThousandAttributes) {
  std::string text = "<a";
  for (int i = 0; i < 10000; ++i) {
    text += " n" + std::to_string(i) + "=\"&lt;" + std::to_string(i) + "\"";
  }
  text += "><b/></a>";
  CXmlDocument doc;
  ASSERT_TRUE(LoadChecked(doc, text));
  CXmlNode a = doc.GetRoot();
  // Only the first 64 attributes are kept, and the rest are dropped without failing the load.
  // Values are decoded, so "&lt;63" becomes "<63".
  EXPECT_EQ(64, a.GetAttributeCount());
  EXPECT_STREQ(L"<63", a.GetAttributeValue(L"n63"));
  EXPECT_STREQ(L"b", a.GetChild().GetName());
}

TEST(XmlBadInput, NestingIsBoundedAndTooDeepFailsCleanly) {
  CXmlDocument doc;
  // Exactly kMaxDepth levels still load, and every level is reachable through GetChild.
  ASSERT_TRUE(LoadChecked(doc, Nested(CXmlDocument::kMaxDepth)));
  CXmlNode node = doc.GetRoot();
  int depth = 0;
  for (; node.IsValid(); node = node.GetChild()) {
    ++depth;
  }
  EXPECT_EQ(CXmlDocument::kMaxDepth, depth);

  for (int tooDeep : {CXmlDocument::kMaxDepth + 1, 100000}) {
    // One level over the limit and far over it both fail with the same message.
    EXPECT_FALSE(LoadChecked(doc, Nested(tooDeep))) << tooDeep;
    EXPECT_EQ(std::wstring(L"Elements nested too deeply"), Message(doc));
    wchar_t location[60] = {};
    doc.GetLastErrorLocation(location, 60);
    EXPECT_EQ(0, wcsncmp(L"<e>", location, 3));  // the element that is one level too deep
  }
  // Unclosed nesting too.
  std::string open;
  // Deep nesting with no end tags at all must fail the same way.
  for (int i = 0; i < 100000; ++i) open += "<e>";
  EXPECT_FALSE(LoadChecked(doc, open));
  EXPECT_EQ(std::wstring(L"Elements nested too deeply"), Message(doc));
}

// Seeded mutations of the real layout, a fixed number of them.
TEST(XmlBadInput, FuzzLoop) {
  const std::string layout = uitest::ReadFixture(L"layout.xml");
  // The pieces include markup tokens, a multi-byte UTF-8 character, an invalid byte and a NUL.
  const std::string pieces[] = {"<", ">", "/>", "</", "\"", "=", "&amp;", "&", "<!--", "-->", "<?", "?>",
                                " ", "\xE4\xB8\xAD", "\xFF", std::string(1, '\0')};
  std::mt19937 rng(1234);
  int ok = 0;
  int failed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string bytes = layout;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const size_t at = rng() % bytes.size();
      // Each edit overwrites a byte, erases up to 32 bytes, inserts a piece, or copies up to 64
      // bytes of the text back in at another offset.
      switch (rng() % 4) {
        case 0: bytes[at] = static_cast<char>(rng()); break;
        case 1: bytes.erase(at, 1 + rng() % 32); break;
        case 2: bytes.insert(at, pieces[rng() % (sizeof(pieces) / sizeof(pieces[0]))]); break;
        case 3: bytes.insert(at, bytes.substr(rng() % bytes.size(), rng() % 64)); break;
      }
    }
    CXmlDocument doc;
    // The whitespace mode is chosen at random, so both settings meet the mutated input.
    doc.SetPreserveWhitespace(rng() % 2 == 0);
    (LoadChecked(doc, bytes) ? ok : failed)++;
  }
  EXPECT_GT(ok, 0);
  EXPECT_GT(failed, 0);
}
