// Who the per-user steps act for. Wine has one user, so every way of choosing must find the
// account running the test, with its hive reached under HKEY_USERS, its known folders through its
// token and its identity on the thread only while an action runs as it; stand-ins and nobody hold
// exactly what they are given.
#include <windows.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/InteractiveUser.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

constexpr wchar_t kProbeKey[] = L"Software\\QvTests\\InteractiveUser";

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::wstring UserSidOf(HANDLE token) {
  BYTE buffer[512];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size)) return std::wstring();
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return std::wstring();
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

std::wstring OwnSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::wstring();
  std::wstring sid = UserSidOf(token);
  CloseHandle(token);
  return sid;
}

// The user of the calling thread's impersonation token; empty when the thread has none.
std::wstring ThreadUserSid(DWORD& error) {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    error = GetLastError();
    return std::wstring();
  }
  std::wstring sid = UserSidOf(token);
  CloseHandle(token);
  return sid;
}

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

class InteractiveUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteKey(HKEY_CURRENT_USER, L"Software\\QvTests");
    RemoveStandInUser();
  }
  void TearDown() override {
    DeleteKey(HKEY_CURRENT_USER, L"Software\\QvTests");
    RemoveStandInUser();
  }
};

TEST_F(InteractiveUserTest, EveryWayOfChoosingFindsWinesOneUserWithTheirHiveAndFolders) {
  const std::wstring sid = OwnSid();
  ASSERT_FALSE(sid.empty());
  const struct {
    const char* name;
    InteractiveUser (*choose)();
    const wchar_t* how;
  } choices[] = {
      {"OfSession", &InteractiveUser::OfSession, L"the user of the session's shell"},
      {"OfShell", &InteractiveUser::OfShell, L"the user of the session's shell"},
      {"OfConsoleSession", &InteractiveUser::OfConsoleSession, L"the user of the active console session"},
      {"OfToken", &RunningAccount, L"the test's account"},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.name);
    const InteractiveUser user = choice.choose();
    ASSERT_TRUE(user.Present()) << Narrow(user.Description());
    EXPECT_TRUE(Contains(user.Description(), sid)) << Narrow(user.Description());
    EXPECT_TRUE(Contains(user.Description(), choice.how)) << Narrow(user.Description());

    // Their hive under HKEY_USERS is the running account's HKEY_CURRENT_USER: what one writes the
    // other reads.
    ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kProbeKey, L"written", sid));
    std::wstring read;
    EXPECT_TRUE(ReadString(user.Hive(), kProbeKey, L"written", read));
    EXPECT_EQ(read, sid);
    ASSERT_TRUE(SetString(user.Hive(), kProbeKey, L"back", L"through the hive"));
    EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, kProbeKey, L"back", read));
    EXPECT_EQ(read, L"through the hive");

    EXPECT_EQ(user.KnownFolder(FOLDERID_RoamingAppData), FolderPath(CSIDL_APPDATA));
    EXPECT_EQ(user.KnownFolder(FOLDERID_StartMenu), FolderPath(CSIDL_STARTMENU));
    DeleteKey(HKEY_CURRENT_USER, kProbeKey);
  }
}

// The thread is the user only while the action runs; without a token nothing runs at all.
TEST_F(InteractiveUserTest, RunAsUserImpersonatesOnlyForTheAction) {
  const InteractiveUser user = InteractiveUser::OfShell();
  ASSERT_TRUE(user.Present()) << Narrow(user.Description());
  DWORD error = 0;
  std::wstring inside;
  bool ran = false;
  EXPECT_TRUE(user.RunAsUser([&] {
    ran = true;
    inside = ThreadUserSid(error);
  }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(inside, OwnSid()) << "the thread had no token while the action ran (error " << error << ")";
  EXPECT_TRUE(ThreadUserSid(error).empty()) << "the thread still impersonates";
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_TOKEN));

  const InteractiveUser tokenless[] = {StandInUser(), InteractiveUser::Nobody(L"no shell")};
  for (const InteractiveUser& other : tokenless) {
    SCOPED_TRACE(Narrow(other.Description()));
    bool otherRan = false;
    EXPECT_FALSE(other.RunAsUser([&] { otherRan = true; }));
    EXPECT_FALSE(otherRan);
  }
}

TEST_F(InteractiveUserTest, StandInsAndNobodyHoldWhatTheyAreGiven) {
  InteractiveUser standIn = StandInUser();
  ASSERT_TRUE(standIn.Present()) << Narrow(standIn.Description());
  ASSERT_TRUE(SetString(HKEY_CURRENT_USER, kStandInHive, L"mark", L"stand-in"));
  std::wstring read;
  EXPECT_TRUE(ReadString(standIn.Hive(), L"", L"mark", read));
  EXPECT_EQ(read, L"stand-in");
  const std::wstring profile = kStandInProfile;
  EXPECT_EQ(standIn.KnownFolder(FOLDERID_RoamingAppData), profile + L"\\AppData\\Roaming");
  EXPECT_EQ(standIn.KnownFolder(FOLDERID_StartMenu), profile + L"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu");
  EXPECT_TRUE(standIn.KnownFolder(FOLDERID_Music).empty());

  // Moved, the user goes with its handles; the one left behind is nobody.
  InteractiveUser moved = std::move(standIn);
  EXPECT_TRUE(moved.Present());
  EXPECT_FALSE(standIn.Present());  // NOLINT(bugprone-use-after-move): what is left is the point
  EXPECT_TRUE(ReadString(moved.Hive(), L"", L"mark", read));

  const InteractiveUser nobody = InteractiveUser::Nobody(L"no shell of a user runs in session 0");
  EXPECT_FALSE(nobody.Present());
  EXPECT_EQ(nobody.Hive(), nullptr);
  EXPECT_TRUE(nobody.KnownFolder(FOLDERID_RoamingAppData).empty());
  EXPECT_TRUE(Contains(nobody.Description(), L"no shell of a user runs in session 0")) << Narrow(nobody.Description());
  EXPECT_TRUE(Contains(nobody.Description(), L"skipped")) << Narrow(nobody.Description());

  // A stand-in whose hive is missing is nobody, and says so.
  const InteractiveUser missing = InteractiveUser::StandIn(HKEY_CURRENT_USER, L"Software\\QvTests\\NoSuchHive", profile);
  EXPECT_FALSE(missing.Present());
  EXPECT_TRUE(Contains(missing.Description(), L"skipped")) << Narrow(missing.Description());
}

}  // namespace
