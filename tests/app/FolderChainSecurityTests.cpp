// Which folders may lie above something scheduled for deletion at the next restart: owner and
// access list decided on real security descriptors (written as SDDL, as Windows gives them), and
// the chain from the volume root read through handles in the prefix.
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "app/FolderChainSecurity.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

// Frees the descriptor made from SDDL.
class Descriptor {
 public:
  explicit Descriptor(const wchar_t* sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor_, nullptr);
  }
  ~Descriptor() {
    if (descriptor_) LocalFree(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

TEST(FolderChainSecurity, OnlyAdministratorsSystemAndTrustedInstallerMayChangeTheFolder) {
  struct Case {
    const wchar_t* sddl;
    bool volumeRoot;
    bool onlyTrusted;
  };
  const Case cases[] = {
      // Program Files as Windows ships it: TrustedInstaller owns it, users read and list.
      {L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
       L"D:P(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
       L"(A;;0x1301bf;;;SY)(A;;0x1301bf;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)(A;OICIIO;GXGR;;;BU)",
       false, true},
      // The uninstaller's own copy folder.
      {L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false, true},
      {L"O:SYD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)", false, true},
      // Owned by someone else, even with an admin-only list: the owner may rewrite the list.
      {L"O:BUD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)", false, false},
      {L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;BA)", false, false},
      // Others who may add or remove entries, rename, or change the list.
      {L"O:BAD:(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;;0x2;;;BU)", false, false},                 // add a file
      {L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;AU)", false, false},                                   // add a folder
      {L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;WD)", false, false},                                  // delete a child
      {L"O:BAD:(A;;FA;;;BA)(A;;SD;;;WD)", false, false},                                    // delete it
      {L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", false, false},                                    // change the list
      {L"O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)", false, false},                                    // take it over
      {L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", false, false},
      {L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;S-1-5-21-1-2-3-1001)", false, false},             // the user
      // A denial takes nothing away from what is granted; entries for children only are skipped.
      {L"O:BAD:(D;;0x2;;;BU)(A;;FA;;;BA)(A;;0x2;;;BU)", false, false},
      {L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;CO)(A;OICIIO;0x1301bf;;;AU)", false, true},
      // The system drive's root: every signed-in user may create folders there, nothing more.
      {L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)(A;;0x2;;;AU)", true, true},
      {L"O:SYD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;CI;LC;;;AU)", false, false},
      {L"O:SYD:(A;OICI;FA;;;BA)(A;;0x40;;;AU)", true, false},
      // No access list at all lets everyone do everything; an empty one lets nobody in.
      {L"O:BA", false, false},
      {L"O:BAD:", false, true},
  };
  const TrustedPrincipals trusted = TrustedPrincipals::Administrators();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sddl, c.sddl + wcslen(c.sddl)));
    Descriptor descriptor(c.sddl);
    ASSERT_NE(descriptor.Get(), nullptr);
    EXPECT_EQ(OnlyTrustedCanChange(descriptor.Get(), c.volumeRoot, trusted), c.onlyTrusted);
  }
  EXPECT_FALSE(OnlyTrustedCanChange(nullptr, false, trusted));
}

TEST(FolderChainSecurity, TrustedPrincipalsAreTheAdministratorsAndTheOnesAdded) {
  TrustedPrincipals trusted = TrustedPrincipals::Administrators();
  const wchar_t* const yes[] = {L"S-1-5-32-544", L"S-1-5-18",
                                L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
  const wchar_t* const no[] = {L"S-1-5-32-545", L"S-1-5-11", L"S-1-1-0", L"S-1-5-21-1-2-3-1001", L"S-1-5-19"};
  for (const wchar_t* text : yes) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(text, &sid));
    EXPECT_TRUE(trusted.Contains(sid));
    LocalFree(sid);
  }
  for (const wchar_t* text : no) {
    PSID sid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(text, &sid));
    EXPECT_FALSE(trusted.Contains(sid));
    if (std::wstring(text) == L"S-1-5-21-1-2-3-1001") {
      EXPECT_TRUE(trusted.Add(sid));
      EXPECT_TRUE(trusted.Contains(sid));
    }
    LocalFree(sid);
  }
  EXPECT_FALSE(trusted.Add(nullptr));
}

// Under Wine the prefix's folders read back as owned by the user who runs the test: with the
// administrators alone no chain qualifies, and a chain with a link on it or a missing folder
// never does.
TEST(FolderChainSecurity, ChainsInThePrefixAreReadThroughHandles) {
  const std::wstring root = L"C:\\qv-folder-chain";
  RemoveTree(root);
  ASSERT_TRUE(MakeFolder(root + L"\\a\\b"));
  ASSERT_TRUE(MakeFolder(root + L"\\elsewhere\\b"));
  ASSERT_TRUE(MakeUnixSymlink(root + L"\\link", "a"));
  const TrustedPrincipals administrators = TrustedPrincipals::Administrators();
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(root + L"\\a\\b", administrators));

  TrustedPrincipals withUser = TrustedPrincipals::Administrators();
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE buffer[512] = {};
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size));
  CloseHandle(token);
  ASSERT_TRUE(withUser.Add(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid));
  EXPECT_TRUE(OnlyTrustedCanChangeFolderChain(root + L"\\a\\b", withUser));
  EXPECT_TRUE(OnlyTrustedCanChangeFolderChain(L"C:\\qv-folder-chain\\A\\.\\B\\", withUser)) << "normalised first";
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(root + L"\\link\\b", withUser));
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(root + L"\\link", withUser));
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(root + L"\\missing", withUser));
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(L"relative\\a", withUser));
  ASSERT_TRUE(SetWritableByEveryone(root + L"\\a", true));
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(root + L"\\a\\b", withUser));
  EXPECT_TRUE(OnlyTrustedCanChangeFolderChain(root + L"\\elsewhere\\b", withUser));
  SetWritableByEveryone(root + L"\\a", false);
  RemoveUnixSymlink(root + L"\\link");
  RemoveTree(root);
}

}  // namespace
