/*
 * Checks the process-wide resource settings kept by CPaintHost: the module and resource instances,
 * the resource folder, the archive password, and the archive cached from memory or from a file.
 * These are static state shared by every test in the process, so the fixture resets them before
 * and after each test. EntryText reads through whichever archive is cached at that moment. This
 * lets a test tell which archive, and which password, is really in use, not just what the setters
 * report.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/markup/UiTestFiles.h"
#include "ui/markup/ResourceBytes.h"
#include "ui/markup/SkinArchive.h"
#include "ui/window/PaintHost.h"

using SkinUI::CPaintHost;
using SkinUI::CResourceBytes;
using SkinUI::CSkinArchive;
using SkinUI::ReadArchiveEntry;
using SkinUI::ResourceReadResult;

namespace {

class ResourceSettings : public ::testing::Test {
protected:
  void SetUp() override { uitest::ResetResourceSettings(); }
  void TearDown() override { uitest::ResetResourceSettings(); }
};

// Returns "" both when nothing is cached and when the read fails or exceeds 1 MiB, so tests
// compare against "" to mean either case.
std::string EntryText(const wchar_t* name) {
  CResourceBytes bytes;
  CSkinArchive* archive = CPaintHost::CachedResourceArchive();
  if (archive == nullptr || ReadArchiveEntry(*archive, name, 1 << 20, bytes) != ResourceReadResult::Ok) {
    return "";
  }
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

}  // namespace

TEST_F(ResourceSettings, InstancesAndFolder) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  // An arbitrary non-null handle value; it is only stored and compared, never used as a module.
  const HINSTANCE other = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x1000));
  CPaintHost::SetModuleInstance(module);
  EXPECT_EQ(module, CPaintHost::ModuleInstance());
  EXPECT_EQ(module, CPaintHost::ResourceInstance());  // falls back to the module
  CPaintHost::SetResourceInstance(other);
  EXPECT_EQ(other, CPaintHost::ResourceInstance());
  // Clearing the resource instance makes ResourceInstance fall back to the module again.
  CPaintHost::SetResourceInstance(nullptr);

  // Each case pairs an input with the stored folder. A backslash is appended when no separator
  // ends the path ("C:\skin" becomes "C:\skin\"), a trailing slash of either kind is kept as it
  // is, and empty or null store an empty folder.
  struct Case {
    const wchar_t* path;
    const wchar_t* stored;
  } cases[] = {
      {L"C:\\skin", L"C:\\skin\\"}, {L"C:\\skin\\", L"C:\\skin\\"}, {L"C:/skin/", L"C:/skin/"},
      {L"", L""},                   {nullptr, L""},
  };
  for (const Case& c : cases) {
    CPaintHost::SetResourceFolder(c.path);
    EXPECT_EQ(std::wstring(c.stored), CPaintHost::ResourceFolder().GetData());
  }
}

TEST_F(ResourceSettings, PasswordKeepsAtMost64CharactersAndEmptyMeansNone) {
  const std::string data = uitest::ReadFixture(L"skin.zip");
  ASSERT_FALSE(data.empty());
  // Eighty characters, so the stored password shows the cut at 64.
  const std::string longPassword(80, 'p');
  CPaintHost::SetResourceArchiveData(data.data(), data.size(), longPassword.c_str());
  ASSERT_NE(nullptr, CPaintHost::ResourceArchivePassword());
  EXPECT_EQ(longPassword.substr(0, 64), CPaintHost::ResourceArchivePassword());
  CPaintHost::SetResourceArchiveData(data.data(), data.size(), "");
  EXPECT_EQ(nullptr, CPaintHost::ResourceArchivePassword());
  // Setting "x" first shows that null clears an existing password, not merely that none was set.
  CPaintHost::SetResourceArchiveData(data.data(), data.size(), "x");
  CPaintHost::SetResourceArchiveData(data.data(), data.size(), nullptr);
  EXPECT_EQ(nullptr, CPaintHost::ResourceArchivePassword());
}

TEST_F(ResourceSettings, SecondMemoryArchiveKeepsTheFirstButReplacesThePassword) {
  const std::string secret = uitest::ReadFixture(L"secret.zip");
  const std::string plain = uitest::ReadFixture(L"skin.zip");
  CPaintHost::SetResourceArchiveData(secret.data(), secret.size(), "s3cret!");
  EXPECT_EQ(std::wstring(L"membuffer"), CPaintHost::ResourceArchiveName().GetData());
  CSkinArchive* first = CPaintHost::CachedResourceArchive();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(uitest::ReadFixture(L"layout.xml"), EntryText(L"main.xml"));

  // Loads different data with a different password. The cached archive pointer must stay the same,
  // and only the stored password changes.
  CPaintHost::SetResourceArchiveData(plain.data(), plain.size(), "other");
  EXPECT_EQ(first, CPaintHost::CachedResourceArchive());
  EXPECT_EQ(std::string("other"), CPaintHost::ResourceArchivePassword());
  // The open archive keeps the password it was opened with.
  EXPECT_EQ(uitest::ReadFixture(L"layout.xml"), EntryText(L"main.xml"));
  // bad.xml is present only in skin.zip, so an empty result shows the cached archive is still
  // secret.zip.
  EXPECT_EQ("", EntryText(L"bad.xml"));  // an entry of the second archive only
}

TEST_F(ResourceSettings, ArchiveFileIsOpenedOnceWhileCachedAndClosedOnRequest) {
  uitest::TempFolder folder(L"settings");
  ASSERT_TRUE(uitest::WriteBytes(folder.Path() + L"skin.zip", uitest::ReadFixture(L"skin.zip")));
  CPaintHost::SetResourceFolder(folder.Path().c_str());
  CPaintHost::SetResourceArchive(L"skin.zip");
  EXPECT_TRUE(CPaintHost::IsResourceArchiveCached());
  CSkinArchive* open = CPaintHost::CachedResourceArchive();
  ASSERT_NE(nullptr, open);
  EXPECT_EQ("stored, not deflated", EntryText(L"stored.txt"));

  // The same name with caching on keeps the open archive and only replaces the stored password.
  CPaintHost::SetResourceArchive(L"skin.zip", true, "pw");  // same name and flag: kept
  EXPECT_EQ(open, CPaintHost::CachedResourceArchive());
  EXPECT_EQ(std::string("pw"), CPaintHost::ResourceArchivePassword());

  // Turning caching off for the same name closes the cached archive.
  CPaintHost::SetResourceArchive(L"skin.zip", false);
  EXPECT_FALSE(CPaintHost::IsResourceArchiveCached());
  EXPECT_EQ(nullptr, CPaintHost::CachedResourceArchive());

  CPaintHost::SetResourceArchive(L"skin.zip", true);
  ASSERT_NE(nullptr, CPaintHost::CachedResourceArchive());
  // Releasing closes the archive but keeps its name, so a later request can reopen it.
  CPaintHost::ReleaseResourceArchive();
  EXPECT_EQ(nullptr, CPaintHost::CachedResourceArchive());
  EXPECT_EQ(std::wstring(L"skin.zip"), CPaintHost::ResourceArchiveName().GetData());

  // A file that does not exist leaves no archive cached.
  CPaintHost::SetResourceArchive(L"missing.zip");
  EXPECT_EQ(nullptr, CPaintHost::CachedResourceArchive());
}
