/*
 * Checks CSkinArchive against fixture zips. It covers entry lookup and name normalisation, bounded
 * reads through ReadArchiveEntry, passwords, and corruptions that must either fail or return
 * exactly the original bytes. The fixture reads the archives and the expected entry contents
 * before each test, and every archive is opened from memory over those strings. Extract folds
 * lookup and extraction into one string so results compare directly. "<missing>" and "<failed>"
 * stand for the two ways a read can go wrong.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui/markup/UiTestFiles.h"
#include "ui/markup/ResourceBytes.h"
#include "ui/markup/SkinArchive.h"

using SkinUI::CResourceBytes;
using SkinUI::CSkinArchive;
using SkinUI::ReadArchiveEntry;
using SkinUI::ResourceReadResult;

namespace {

// Returns a null pointer when OpenMemory rejects the bytes; the archive reads from the caller's
// string.
std::unique_ptr<CSkinArchive> OpenFixture(const std::string& bytes, const char* password = nullptr) {
  return std::unique_ptr<CSkinArchive>(CSkinArchive::OpenMemory(bytes.data(), bytes.size(), password));
}

// The entry's bytes, or "<failed>" / "<missing>".
std::string Extract(CSkinArchive& archive, const wchar_t* name) {
  CSkinArchive::Entry entry;
  if (!archive.FindEntry(name, entry)) {
    return "<missing>";
  }
  if (entry.size > (16u << 20)) {
    return "<failed>";  // a corrupted size; the loaders bound it themselves
  }
  // The buffer is sized from the declared entry size, so Extract must fill exactly that many bytes
  // to report success.
  std::string bytes(static_cast<size_t>(entry.size), '\0');
  if (archive.Extract(entry, &bytes[0], bytes.size()) != CSkinArchive::ExtractOk) {
    return "<failed>";
  }
  return bytes;
}

// Offset of the first occurrence of a 4-byte zip signature, or npos.
size_t FindSignature(const std::string& bytes, const char* signature, size_t from = 0) {
  // Builds the needle from exactly four bytes of `signature`.
  return bytes.find(std::string(signature, 4), from);
}

class SkinArchive : public ::testing::Test {
protected:
  void SetUp() override {
    skin = uitest::ReadFixture(L"skin.zip");
    secret = uitest::ReadFixture(L"secret.zip");
    layout = uitest::ReadFixture(L"layout.xml");
    png = uitest::ReadFixture(L"test.png");
    ASSERT_FALSE(skin.empty());
    ASSERT_FALSE(secret.empty());
    ASSERT_FALSE(layout.empty());
  }
  std::string skin, secret, layout, png;
};

}  // namespace

// The cases show that lookup ignores case, accepts either separator, and collapses leading and
// repeated separators. It still needs the whole path: "close.png" alone, a shorter name and a
// longer one are all not found. The "dir" entry is found by neither separator form.
TEST_F(SkinArchive, EntryLookupNormalisesTheRequestButNotTheStoredNames) {
  auto archive = OpenFixture(skin);
  ASSERT_NE(nullptr, archive);
  struct Case {
    const wchar_t* request;
    bool found;
  } cases[] = {
      {L"img/close.png", true},    {L"IMG/Close.PNG", true},    {L"img\\close.png", true},
      {L"/img//close.png", true},  {L"\\\\img\\\\close.png", true}, {L"img/close.pn", false},
      {L"img/close.png/x", false}, {L"close.png", false},       {L"dir\\back.png", false},
      {L"dir/back.png", false},    {L"", false},                {L"MAIN.XML", true},
  };
  for (const Case& c : cases) {
    CSkinArchive::Entry entry;
    EXPECT_EQ(c.found, archive->FindEntry(c.request, entry)) << c.request;
  }
  EXPECT_EQ(png, Extract(*archive, L"IMG\\CLOSE.png"));
  EXPECT_EQ(layout, Extract(*archive, L"main.xml"));
  EXPECT_EQ("stored, not deflated", Extract(*archive, L"stored.txt"));

  char* normalized = nullptr;
  // Leading separators are dropped, runs are collapsed, and backslashes become slashes, while a
  // trailing separator is kept: "\/a\\b//c\" gives "a/b/c/". The caller frees the result with
  // free.
  ASSERT_TRUE(CSkinArchive::NormalizeEntryName(L"\\/a\\\\b//c\\", &normalized));
  EXPECT_STREQ("a/b/c/", normalized);
  free(normalized);
}

TEST_F(SkinArchive, ReadArchiveEntryReportsEmptyOversizedAndMissingEntries) {
  auto archive = OpenFixture(skin);
  ASSERT_NE(nullptr, archive);
  // four_mib.xml is exactly this size and is read successfully, so the limit is inclusive.
  const size_t limit = 4 * 1024 * 1024;
  CResourceBytes bytes;
  EXPECT_EQ(ResourceReadResult::Ok, ReadArchiveEntry(*archive, L"four_mib.xml", limit, bytes));
  EXPECT_EQ(limit, bytes.Size());
  EXPECT_EQ(0, bytes.Data()[limit]);  // one zero byte past the end
  EXPECT_EQ(ResourceReadResult::TooLarge, ReadArchiveEntry(*archive, L"too_big.xml", limit, bytes));
  // A TooLarge read leaves no data in `bytes`.
  EXPECT_EQ(nullptr, bytes.Data());
  EXPECT_EQ(ResourceReadResult::Empty, ReadArchiveEntry(*archive, L"empty.xml", limit, bytes));
  EXPECT_EQ(ResourceReadResult::NotFound, ReadArchiveEntry(*archive, L"nothing.xml", limit, bytes));
}

TEST_F(SkinArchive, PasswordProtectedEntries) {
  auto right = OpenFixture(secret, "s3cret!");
  ASSERT_NE(nullptr, right);
  EXPECT_EQ(layout, Extract(*right, L"main.xml"));
  EXPECT_EQ(png, Extract(*right, L"img/close.png"));
  EXPECT_EQ("stored and encrypted", Extract(*right, L"stored.txt"));
  EXPECT_EQ("<plain/>", Extract(*right, L"plain.xml"));  // not encrypted: the password is not applied

  // Near misses are tried: a missing last character, wrong case, and no password at all. Opening
  // still succeeds, and only the encrypted entries fail.
  for (const char* password : {"wrong", "s3cret", "S3CRET!", static_cast<const char*>(nullptr)}) {
    auto wrong = OpenFixture(secret, password);
    ASSERT_NE(nullptr, wrong);
    EXPECT_EQ("<failed>", Extract(*wrong, L"main.xml")) << (password ? password : "(none)");
    EXPECT_EQ("<failed>", Extract(*wrong, L"img/close.png"));
    EXPECT_EQ("<failed>", Extract(*wrong, L"stored.txt"));
    EXPECT_EQ("<plain/>", Extract(*wrong, L"plain.xml"));
  }
}

// Only the entry whose declared size matches its data reads; the longer, shorter and stored
// entries all fail.
TEST_F(SkinArchive, EntriesWhoseDeclaredSizeLiesFail) {
  const std::string lying = uitest::ReadFixture(L"lying.zip");  // must outlive the archive
  auto archive = OpenFixture(lying);
  ASSERT_NE(nullptr, archive);
  EXPECT_EQ("<failed>", Extract(*archive, L"longer.xml"));
  EXPECT_EQ("<failed>", Extract(*archive, L"shorter.xml"));
  EXPECT_EQ("<failed>", Extract(*archive, L"stored_longer.xml"));
  EXPECT_EQ("<fine/>", Extract(*archive, L"fine.xml"));

  // A buffer smaller than the entry is filled and reported as "more data".
  CSkinArchive::Entry entry;
  ASSERT_TRUE(archive->FindEntry(L"fine.xml", entry));
  // Three bytes for the seven-byte "<fine/>" entry: the first three bytes are written.
  char part[3] = {};
  EXPECT_EQ(CSkinArchive::ExtractMoreData, archive->Extract(entry, part, sizeof(part)));
  EXPECT_EQ("<fi", std::string(part, 3));
}

TEST_F(SkinArchive, NoDataOrNoArchiveOpensNothing) {
  // A null pointer and a zero size are both rejected before any parsing.
  EXPECT_EQ(nullptr, CSkinArchive::OpenMemory(nullptr, 10, nullptr));
  EXPECT_EQ(nullptr, CSkinArchive::OpenMemory(skin.data(), 0, nullptr));
  EXPECT_EQ(nullptr, OpenFixture(layout));
  // A buffer of zeros, with no zip signature anywhere, is rejected.
  EXPECT_EQ(nullptr, OpenFixture(std::string(4096, '\0')));
  EXPECT_EQ(nullptr, CSkinArchive::OpenFile(L"C:\\no\\such\\skin.zip", nullptr));
  // An existing file that is not a zip fails to open, just like a missing path.
  EXPECT_EQ(nullptr, CSkinArchive::OpenFile(uitest::FixturePath(L"layout.xml").c_str(), nullptr));
  std::unique_ptr<CSkinArchive> file(CSkinArchive::OpenFile(uitest::FixturePath(L"secret.zip").c_str(), "s3cret!"));
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(layout, Extract(*file, L"main.xml"));
}

TEST_F(SkinArchive, TruncatedArchivesFailOrYieldTheOriginalData) {
  // Without its central directory an archive does not open; cut only in the end record, it
  // may open, but then every entry read is the original one.
  const size_t central = FindSignature(secret, "PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  // Tries every proper prefix, from one byte up to one byte short of the whole file.
  for (size_t length = 1; length < secret.size(); ++length) {
    const std::string cut = secret.substr(0, length);
    auto archive = OpenFixture(cut, "s3cret!");
    // A prefix ending at or before the first central directory header cannot hold a complete
    // directory, so it must not open.
    if (length <= central) {
      EXPECT_EQ(nullptr, archive) << length;
    }
    if (archive != nullptr) {
      const std::string main = Extract(*archive, L"main.xml");
      if (main != "<missing>" && main != "<failed>") {
        EXPECT_EQ(layout, main) << length;
      }
    }
  }
}

TEST_F(SkinArchive, CorruptedCentralDirectoryNeverYieldsWrongData) {
  // Each byte from the first central directory header to the end of the file is corrupted with
  // three masks, one at a time.
  const size_t central = FindSignature(secret, "PK\x01\x02");
  ASSERT_NE(std::string::npos, central);
  int failures = 0;
  for (size_t i = central; i < secret.size(); ++i) {
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      std::string corrupt = secret;
      corrupt[i] = static_cast<char>(corrupt[i] ^ flip);
      auto archive = OpenFixture(corrupt, "s3cret!");
      if (archive == nullptr) {
        ++failures;
        continue;
      }
      const std::string main = Extract(*archive, L"main.xml");
      if (main == "<failed>" || main == "<missing>") {
        ++failures;
      } else {
        EXPECT_EQ(layout, main) << "offset " << i;
      }
      const std::string image = Extract(*archive, L"img/close.png");
      if (image != "<failed>" && image != "<missing>") {
        EXPECT_EQ(png, image) << "offset " << i;
      }
    }
  }
  // At least one corruption must be caught, so the check cannot pass just by ignoring the
  // directory.
  EXPECT_GT(failures, 0);
}

TEST_F(SkinArchive, CorruptedDeflateDataFailsItsCheck) {
  // main.xml is the first entry: its data follows the 30-byte local header and the name.
  ASSERT_EQ(0u, FindSignature(skin, "PK\x03\x04"));
  // The 8 is the length of the name "main.xml", which follows the fixed 30-byte header.
  const size_t dataStart = 30 + 8;
  // Searching from offset 4 skips the first header, so this finds where the second entry begins.
  const size_t next = FindSignature(skin, "PK\x03\x04", 4);
  ASSERT_NE(std::string::npos, next);
  size_t failures = 0;
  for (size_t i = dataStart; i < next; ++i) {
    std::string corrupt = skin;
    corrupt[i] = static_cast<char>(corrupt[i] ^ 0x55);
    auto archive = OpenFixture(corrupt);
    ASSERT_NE(nullptr, archive);
    const std::string main = Extract(*archive, L"main.xml");
    if (main == "<failed>") {
      ++failures;
    } else {
      EXPECT_EQ(layout, main) << "offset " << i;  // never different bytes
    }
    EXPECT_EQ(png, Extract(*archive, L"img/close.png"));  // the other entries stay readable
  }
  // More than 90% of the corrupted bytes must be detected; for example, 200 bytes between the two
  // offsets require more than 180 failures.
  EXPECT_GT(failures, (next - dataStart) * 9 / 10);
}
