/*
 * Checks that an XML document loads the same layout whether its bytes come from memory, a resource
 * folder, an archive the paint host holds in memory, or archive files opened for each load. Each
 * test chooses the host's resource source through static CPaintHost calls, then calls LoadFromMem
 * or LoadFromFile and compares the result. The fixture resets those settings before and after
 * every test so one test's source does not carry into the next. ExpectLayout walks the loaded tree
 * as a layout builder would, and Message and Location turn a failure into strings the tests can
 * compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/markup/UiTestFiles.h"
#include "tests/ui/markup/XmlErrorText.h"
#include "ui/markup/XmlDocument.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CXmlDocument;
using SkinUI::CXmlNode;
using xmltest::Message;
using xmltest::Location;
using SkinUI::XmlEncoding;

namespace {

// Gives the string's bytes as the unsigned byte pointer LoadFromMem takes; the pointer is valid
// only while the string lives unchanged.
const BYTE* Bytes(const std::string& s) {
  return reinterpret_cast<const BYTE*>(s.data());
}

// The fixture layout, as the layout builder would walk it.
void ExpectLayout(CXmlDocument& doc) {
  // ASSERT ends the walk here, so a failed load reports its parse message once instead of failing
  // on every node read below.
  ASSERT_TRUE(doc.IsValid()) << Message(doc);
  CXmlNode root = doc.GetRoot();
  EXPECT_STREQ(L"Window", root.GetName());
  EXPECT_STREQ(L"408,238", root.GetAttributeValue(L"size"));
  EXPECT_STREQ(L"", root.GetAttributeValue(L"layeredimage"));
  CXmlNode font = root.GetChild();
  EXPECT_STREQ(L"\x5fae\x8f6f\x96c5\x9ed1", font.GetAttributeValue(L"name"));
  CXmlNode page = font.GetSibling();
  EXPECT_STREQ(L"VerticalLayout", page.GetName());
  // The page's first child holds the title as its own first child, and the title's next sibling
  // carries the pushed image.
  CXmlNode title = page.GetChild().GetChild();
  EXPECT_STREQ(L"Quorvex VPN Uninstall Program !", title.GetAttributeValue(L"text"));
  EXPECT_STREQ(L"img/close_push.png", title.GetSibling().GetAttributeValue(L"pushedimage"));
  int count = 0;
  // Counts only the page's direct children by following sibling links until an invalid node ends
  // the chain; grandchildren are not visited.
  for (CXmlNode n = page.GetChild(); n.IsValid(); n = n.GetSibling()) {
    ++count;
  }
  EXPECT_EQ(5, count);
}

class XmlLoad : public ::testing::Test {
protected:
  // Resetting in both SetUp and TearDown matters because the folder and archive settings are set
  // through static host calls and would otherwise outlive the test.
  void SetUp() override {
    uitest::ResetResourceSettings();
    layout = uitest::ReadFixture(L"layout.xml");
    // Every test here compares against this layout, so an unreadable fixture stops the test at
    // once.
    ASSERT_FALSE(layout.empty());
  }
  void TearDown() override { uitest::ResetResourceSettings(); }
  std::string layout;
};

}  // namespace

TEST_F(XmlLoad, FromMemoryInEveryEncoding) {
  CXmlDocument utf8;
  ASSERT_TRUE(utf8.LoadFromMem(Bytes(layout), static_cast<DWORD>(layout.size())));
  ExpectLayout(utf8);

  // A UTF-8 byte-order mark changes nothing.
  const std::string bom = "\xEF\xBB\xBF" + layout;
  CXmlDocument withBom;
  // With the three-byte UTF-8 mark in front, the loader must skip it rather than treat it as text
  // before the root.
  ASSERT_TRUE(withBom.LoadFromMem(Bytes(bom), static_cast<DWORD>(bom.size()), XmlEncoding::Utf8));
  ExpectLayout(withBom);

  // UTF-16 with either byte-order mark.
  const std::wstring wide(L"<a v=\"\x4e2d\x6587\">\xd83d\xde00</a>");
  // Builds both UTF-16 byte orders by hand from the wide string: each code unit, including both
  // halves of the surrogate pair, is written low byte first in little and high byte first in big.
  std::string little = "\xFF\xFE";
  std::string big = "\xFE\xFF";
  for (wchar_t ch : wide) {
    little += static_cast<char>(ch & 0xFF);
    little += static_cast<char>(ch >> 8);
    big += static_cast<char>(ch >> 8);
    big += static_cast<char>(ch & 0xFF);
  }
  // The third input ends in one extra odd byte, and it must still load with the same values, so a
  // half code unit at the end is dropped.
  for (const std::string& data : {little, big, little + "\x01"}) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadFromMem(Bytes(data), static_cast<DWORD>(data.size()), XmlEncoding::Unicode)) << Message(doc);
    EXPECT_STREQ(L"\x4e2d\x6587", doc.GetRoot().GetAttributeValue(L"v"));
    EXPECT_STREQ(L"\xd83d\xde00", doc.GetRoot().GetValue());
  }
  CXmlDocument tiny;
  // Only the first byte of the mark is passed, so there is no complete code unit to read; the load
  // succeeds with no root.
  EXPECT_TRUE(tiny.LoadFromMem(Bytes(little), 1, XmlEncoding::Unicode));  // nothing to read
  EXPECT_FALSE(tiny.GetRoot().IsValid());

  // ANSI: the system code page (1252 in the test prefix).
  const std::string ansi = "<a v=\"caf\xE9\"/>";
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromMem(Bytes(ansi), static_cast<DWORD>(ansi.size()), XmlEncoding::Ansi));
  wchar_t expected[8] = {};
  // The expected text is converted through the same system code page the Ansi load uses, so the
  // check holds whatever that page is.
  MultiByteToWideChar(CP_ACP, 0, "caf\xE9", -1, expected, 8);
  EXPECT_STREQ(expected, doc.GetRoot().GetAttributeValue(L"v"));

  // Invalid UTF-8 becomes replacement characters.
  const std::string invalid = "<a v=\"\xFF\xFE\"/>";
  // Loading into doc again replaces its tree. With no encoding given, the bytes are read as UTF-8,
  // and each of the two invalid bytes becomes one U+FFFD.
  ASSERT_TRUE(doc.LoadFromMem(Bytes(invalid), static_cast<DWORD>(invalid.size())));
  EXPECT_STREQ(L"\xFFFD\xFFFD", doc.GetRoot().GetAttributeValue(L"v"));

  // Only two bytes are given, so the element name runs into the end of the text.
  EXPECT_FALSE(doc.LoadFromMem(Bytes(std::string("<a")), 2));
  EXPECT_EQ(std::wstring(L"Error parsing element name"), Message(doc));
}

TEST_F(XmlLoad, FromTheResourceFolder) {
  uitest::TempFolder folder(L"xmlload");
  ASSERT_TRUE(uitest::CopySkinFolder(folder.Path()));
  CPaintHost::SetResourceFolder(folder.Path().c_str());
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(L"main.xml")) << Message(doc);
  ExpectLayout(doc);
  // A file of exactly 4 MiB is still accepted, while too_big.xml below is expected to be refused
  // with File too large.
  ASSERT_TRUE(doc.LoadFromFile(L"four_mib.xml")) << Message(doc);  // exactly 4 MiB
  EXPECT_STREQ(L"a", doc.GetRoot().GetName());

  struct Case {
    const wchar_t* name;
    const wchar_t* message;
  } cases[] = {
      {L"missing.xml", L"Error opening file"},
      {L"img", L"Error opening file"},
      {L"empty.xml", L"File is empty"},
      {L"too_big.xml", L"File too large"},
  };
  // Every case fails before any parsing starts, so the location checked below stays empty.
  for (const Case& c : cases) {
    EXPECT_FALSE(doc.LoadFromFile(c.name)) << c.name;
    // A failed load also makes the document invalid, dropping the tree from the earlier successful
    // load.
    EXPECT_FALSE(doc.IsValid());
    EXPECT_EQ(std::wstring(c.message), Message(doc)) << c.name;
    EXPECT_EQ(std::wstring(L""), Location(doc)) << c.name;
  }
}

TEST_F(XmlLoad, FromTheCachedMemoryArchive) {
  const std::string skin = uitest::ReadFixture(L"skin.zip");
  // Hands the archive bytes to the host; from then on LoadFromFile looks names up in this archive
  // instead of the folder.
  CPaintHost::SetResourceArchiveData(skin.data(), skin.size());
  CXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(L"main.xml")) << Message(doc);
  ExpectLayout(doc);
  // A leading slash and different letter case in the name still find main.xml in the archive.
  ASSERT_TRUE(doc.LoadFromFile(L"/MAIN.xml"));
  ASSERT_TRUE(doc.LoadFromFile(L"four_mib.xml"));

  struct Case {
    const wchar_t* name;
    const wchar_t* message;
    const wchar_t* location;
  } cases[] = {
      {L"missing.xml", L"Could not find ziped file", L""},
      {L"empty.xml", L"File is empty", L""},
      {L"too_big.xml", L"File too large", L""},
      {L"bad.xml", L"Unmatched closing tag", L"Window>"},
  };
  // Only bad.xml is read and then fails to parse, so it alone has a location: the text after the
  // mismatched closing tag's slash.
  for (const Case& c : cases) {
    EXPECT_FALSE(doc.LoadFromFile(c.name)) << c.name;
    EXPECT_EQ(std::wstring(c.message), Message(doc)) << c.name;
    EXPECT_EQ(std::wstring(c.location), Location(doc)) << c.name;
  }
  // The host's open archive is never closed by a load.
  EXPECT_NE(nullptr, CPaintHost::CachedResourceArchive());
}

TEST_F(XmlLoad, FromArchiveFilesOpenedPerLoad) {
  uitest::TempFolder folder(L"xmlzip");
  ASSERT_TRUE(uitest::WriteBytes(folder.Path() + L"secret.zip", uitest::ReadFixture(L"secret.zip")));
  ASSERT_TRUE(uitest::WriteBytes(folder.Path() + L"lying.zip", uitest::ReadFixture(L"lying.zip")));
  CPaintHost::SetResourceFolder(folder.Path().c_str());
  CXmlDocument doc;

  // The false argument selects an archive opened from the folder on each load rather than a cached
  // one; the third argument is the archive's password.
  CPaintHost::SetResourceArchive(L"secret.zip", false, "s3cret!");
  ASSERT_TRUE(doc.LoadFromFile(L"main.xml")) << Message(doc);
  ExpectLayout(doc);

  CPaintHost::SetResourceArchive(L"secret.zip", false, "wrong");
  // With the wrong password the entry is found but cannot be unpacked, which gives a different
  // message from a missing entry.
  EXPECT_FALSE(doc.LoadFromFile(L"main.xml"));
  EXPECT_EQ(std::wstring(L"Could not unzip file"), Message(doc));
  // plain.xml is expected to load even under the wrong password.
  ASSERT_TRUE(doc.LoadFromFile(L"plain.xml"));

  CPaintHost::SetResourceArchive(L"lying.zip", false);
  // Two entries of lying.zip are expected to fail as unzip errors, while fine.xml in the same
  // archive still loads.
  EXPECT_FALSE(doc.LoadFromFile(L"longer.xml"));
  EXPECT_EQ(std::wstring(L"Could not unzip file"), Message(doc));
  EXPECT_FALSE(doc.LoadFromFile(L"shorter.xml"));
  EXPECT_EQ(std::wstring(L"Could not unzip file"), Message(doc));
  EXPECT_TRUE(doc.LoadFromFile(L"fine.xml"));

  CPaintHost::SetResourceArchive(L"missing.zip", false);
  EXPECT_FALSE(doc.LoadFromFile(L"main.xml"));
  // The archive file itself is missing, and that is reported differently from a missing entry
  // inside an archive.
  EXPECT_EQ(std::wstring(L"Error opening zip file"), Message(doc));

  // A cached archive whose file could not be opened is tried again from the file.
  CPaintHost::SetResourceArchive(L"late.zip", true);
  // late.zip does not exist yet, so the host keeps no cached archive.
  EXPECT_EQ(nullptr, CPaintHost::CachedResourceArchive());
  ASSERT_TRUE(uitest::WriteBytes(folder.Path() + L"late.zip", uitest::ReadFixture(L"skin.zip")));
  // Once the file exists, the next load opens it from the folder instead of staying failed.
  EXPECT_TRUE(doc.LoadFromFile(L"main.xml")) << Message(doc);

  // Every archive opened by a load was closed again.
  CPaintHost::SetResourceArchive(L"", true);
  // DeleteFileW fails while a handle opened without delete sharing is still open, so a successful
  // delete of each archive shows its load closed it.
  for (const wchar_t* name : {L"secret.zip", L"lying.zip", L"late.zip"}) {
    EXPECT_TRUE(DeleteFileW((folder.Path() + name).c_str())) << name;
  }
}
