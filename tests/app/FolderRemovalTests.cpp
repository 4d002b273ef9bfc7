// Removing a folder tree through held handles without following links, and scheduling what is
// still in use for the next restart only below folders nobody else may change: real folders,
// Linux-side links that Wine shows as directory links, folders swapped for links between the
// check and the removal, hard links, a file held open by a real process, and the prefix's
// "PendingFileRenameOperations".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/FolderRemoval.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Wine records every file as owned by the user running it, with full access, and keeps of the
// rest of an access list only whether Everyone gets in: trusting that user as an administrator
// lets a test tell a folder chain open to Everyone from one that is not.
TrustedPrincipals AdministratorsAndWineUser() {
  TrustedPrincipals trusted = TrustedPrincipals::Administrators();
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return trusted;
  std::vector<BYTE> buffer(512);
  DWORD size = 0;
  if (GetTokenInformation(token, TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) {
    trusted.Add(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
  }
  CloseHandle(token);
  return trusted;
}

class FolderRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPendingDeletions();
    RemoveTree(root_);
    ASSERT_TRUE(MakeFolder(tree_));
    ASSERT_TRUE(MakeFolder(outside_));
  }
  void TearDown() override {
    ClearPendingDeletions();
    SetWritableByEveryone(root_, false);
    for (const std::wstring& link : links_) RemoveUnixSymlink(link);
    RemoveTree(root_);
  }
  bool Link(const std::wstring& link, const std::string& relativeTarget) {
    links_.push_back(link);
    return MakeUnixSymlink(link, relativeTarget);
  }

  const std::wstring root_ = L"C:\\qv-folder-removal";
  const std::wstring tree_ = root_ + L"\\Quorvex VPN";
  const std::wstring outside_ = root_ + L"\\Documents";
  std::vector<std::wstring> links_;
};

TEST_F(FolderRemoval, DeletesNestedFoldersAndReadOnlyFiles) {
  ASSERT_TRUE(MakeFolder(tree_ + L"\\bin\\plugins\\empty"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\Quorvex.exe"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\bin\\plugins\\geo.dat"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\bin\\readonly.cfg"));
  ASSERT_TRUE(SetFileAttributesW((tree_ + L"\\bin\\readonly.cfg").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteFile(outside_ + L"\\keep.txt"));

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_TRUE(left.Empty());
  EXPECT_FALSE(Exists(tree_));
  EXPECT_TRUE(Exists(outside_ + L"\\keep.txt"));

  // A folder that is not there leaves nothing to schedule.
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_TRUE(left.Empty());
  HeldFolder missing = HeldFolder::Open(tree_);
  EXPECT_EQ(missing.GetState(), HeldFolder::State::Missing);
  EXPECT_TRUE(RemoveHeldFolderNowOrAtRestart(missing));
  EXPECT_TRUE(PendingDeletions().empty());
}

// Links inside the folder (to a full folder, to an empty one, to a file), and the folder itself
// as a link: nothing they point to is entered, emptied or deleted. Wine's RemoveDirectoryW would
// delete an empty target through its link, and following the link would empty a full one.
TEST_F(FolderRemoval, LinksAreNeverFollowed) {
  ASSERT_TRUE(WriteFile(outside_ + L"\\sentinel.txt", "keep me"));
  ASSERT_TRUE(MakeFolder(root_ + L"\\Empty"));
  ASSERT_TRUE(WriteFile(root_ + L"\\notes.txt", "notes"));
  ASSERT_TRUE(MakeFolder(tree_ + L"\\sub"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\sub\\a.txt"));
  ASSERT_TRUE(Link(tree_ + L"\\profiles", "../Documents"));
  ASSERT_TRUE(Link(tree_ + L"\\sub\\cache", "../../Empty"));
  ASSERT_TRUE(Link(tree_ + L"\\notes.txt", "../notes.txt"));
  const DWORD attributes = GetFileAttributesW((tree_ + L"\\profiles").c_str());
  ASSERT_EQ(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      << "Wine shows the link as a directory link";

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_TRUE(Exists(outside_ + L"\\sentinel.txt"));
  EXPECT_TRUE(Exists(root_ + L"\\Empty"));
  EXPECT_TRUE(Exists(root_ + L"\\notes.txt"));
  EXPECT_FALSE(Exists(tree_ + L"\\sub\\a.txt"));
  // What stays is only what Wine cannot remove as a link (it opens a link's target, which only
  // its real path gives away) and the folders holding one, each before its folder: all of it
  // kept, none of it to be scheduled.
  EXPECT_TRUE(left.files.empty());
  EXPECT_TRUE(left.folders.empty());
  const std::vector<std::wstring> expected = {tree_ + L"\\notes.txt", tree_ + L"\\profiles", tree_ + L"\\sub\\cache",
                                              tree_ + L"\\sub", tree_};
  const std::vector<std::wstring>& kept = left.kept;
  ASSERT_EQ(kept.size(), expected.size());
  EXPECT_EQ(kept.back(), tree_);
  const auto position = [&](const std::wstring& path) {
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] == path) return static_cast<int>(i);
    }
    return -1;
  };
  for (const std::wstring& path : expected) EXPECT_GE(position(path), 0) << Narrow(path);
  EXPECT_LT(position(tree_ + L"\\sub\\cache"), position(tree_ + L"\\sub"));

  // Never scheduled, not even below folders nobody else may change: the session manager would
  // follow them at the restart.
  EXPECT_FALSE(ScheduleDeletionAtRestart(left, AdministratorsAndWineUser()));
  for (const std::wstring& path : PendingDeletions()) ADD_FAILURE() << "scheduled: " << Narrow(path);
  EXPECT_TRUE(Exists(outside_ + L"\\sentinel.txt"));
  EXPECT_TRUE(Exists(root_ + L"\\Empty"));

  // The folder itself a link, or reached through one: refused, its target untouched.
  ASSERT_TRUE(Link(root_ + L"\\Linked VPN", "Documents"));
  EXPECT_EQ(HeldFolder::Open(root_ + L"\\Linked VPN").GetState(), HeldFolder::State::Refused);
  ASSERT_TRUE(MakeFolder(outside_ + L"\\Quorvex VPN"));
  ASSERT_TRUE(WriteFile(outside_ + L"\\Quorvex VPN\\keep.txt"));
  EXPECT_EQ(HeldFolder::Open(root_ + L"\\Linked VPN\\Quorvex VPN").GetState(), HeldFolder::State::Refused);
  RemovalLeftovers linked;
  RemoveTreeWithoutFollowingLinks(root_ + L"\\Linked VPN", linked);
  RemoveTreeWithoutFollowingLinks(root_ + L"\\Linked VPN\\Quorvex VPN", linked);
  EXPECT_TRUE(Exists(outside_ + L"\\sentinel.txt"));
  EXPECT_TRUE(Exists(outside_ + L"\\Quorvex VPN\\keep.txt"));
  EXPECT_EQ(linked.kept, (std::vector<std::wstring>{root_ + L"\\Linked VPN", root_ + L"\\Linked VPN\\Quorvex VPN"}));
}

// The folder was found to be the client's and is held; before the removal runs, a program
// replaces a folder above it with a link to another folder holding a folder of the same name.
// Nothing is deleted on either side, and the folder counts as kept.
TEST_F(FolderRemoval, AFolderAboveReplacedByALinkAfterTheCheckLeavesEverything) {
  const std::wstring apps = root_ + L"\\apps";
  const std::wstring install = apps + L"\\Quorvex VPN";
  const std::wstring victim = root_ + L"\\victim\\Quorvex VPN";
  ASSERT_TRUE(MakeFolder(install + L"\\bin"));
  ASSERT_TRUE(WriteFile(install + L"\\Quorvex.exe"));
  ASSERT_TRUE(WriteFile(install + L"\\bin\\core.dll"));
  ASSERT_TRUE(MakeFolder(victim + L"\\bin"));
  ASSERT_TRUE(WriteFile(victim + L"\\keep.txt", "the victim's"));
  ASSERT_TRUE(WriteFile(victim + L"\\Quorvex.exe", "the victim's"));
  ASSERT_TRUE(WriteFile(victim + L"\\bin\\core.dll", "the victim's"));

  HeldFolder held = HeldFolder::Open(install);
  ASSERT_TRUE(held.Held());
  links_.push_back(apps);
  ASSERT_TRUE(ReplaceWithUnixSymlink(apps, root_ + L"\\apps-moved", "victim"));
  ASSERT_TRUE(Exists(install + L"\\keep.txt")) << "the path leads to the victim now";

  RemovalLeftovers left;
  RemoveHeldFolder(held, left);
  EXPECT_TRUE(Exists(victim + L"\\keep.txt"));
  EXPECT_TRUE(Exists(victim + L"\\Quorvex.exe"));
  EXPECT_TRUE(Exists(victim + L"\\bin\\core.dll"));
  EXPECT_TRUE(Exists(root_ + L"\\apps-moved\\Quorvex VPN\\Quorvex.exe"));
  EXPECT_EQ(left.kept, std::vector<std::wstring>{install});
  EXPECT_TRUE(left.files.empty());
  EXPECT_TRUE(left.folders.empty());
  EXPECT_FALSE(ScheduleDeletionAtRestart(left, AdministratorsAndWineUser()));
  EXPECT_TRUE(PendingDeletions().empty());
}

// The read-only attribute belongs to the file, not to one of its names: a read-only file with a
// second name outside stays read-only and is kept; one with a single name goes.
TEST_F(FolderRemoval, AReadOnlyFileWithASecondNameIsKeptAsItIs) {
  const std::wstring shared = tree_ + L"\\shared.cfg";
  const std::wstring otherName = outside_ + L"\\settings.cfg";
  ASSERT_TRUE(WriteFile(shared, "shared"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\own.cfg"));
  ASSERT_TRUE(MakeUnixHardLink(otherName, shared));
  for (const std::wstring& file : {shared, tree_ + L"\\own.cfg"}) {
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  }
  ASSERT_TRUE(IsReadOnly(otherName)) << "one attribute for both names";

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_FALSE(Exists(tree_ + L"\\own.cfg"));
  EXPECT_TRUE(Exists(shared));
  EXPECT_TRUE(IsReadOnly(otherName)) << "the other name's file was made writable";
  EXPECT_EQ(left.kept, (std::vector<std::wstring>{shared, tree_}));
  EXPECT_FALSE(ScheduleDeletionAtRestart(left, AdministratorsAndWineUser()));
  EXPECT_TRUE(PendingDeletions().empty());
  SetFileAttributesW(otherName.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file that a process ended just before still holds for a moment: released while the removal
// runs, it goes with the rest instead of being left.
TEST_F(FolderRemoval, AFileReleasedWhileTheRemovalRunsGoesToo) {
  const std::wstring heldPath = tree_ + L"\\Quorvex.exe";
  const std::wstring marker = tree_ + L"\\a.txt";
  ASSERT_TRUE(WriteFile(heldPath));
  ASSERT_TRUE(WriteFile(marker));
  HANDLE held = CreateFileW(heldPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Let go once the removal is under way (the marker is gone).
  std::thread releaser([&] {
    const DWORD start = GetTickCount();
    while (Exists(marker) && GetTickCount() - start < 30000) Sleep(1);
    CloseHandle(held);
  });

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  releaser.join();
  EXPECT_TRUE(left.Empty());
  EXPECT_FALSE(Exists(tree_));
}

// A program that is not the client's keeps a file open: the rest goes now, the file and the
// folders holding it are scheduled, files first and then folders deepest first, but only while
// no folder above them is open to others: one that Everyone may write to leaves them unscheduled.
TEST_F(FolderRemoval, FilesInUseAreScheduledOnlyBelowFoldersNobodyElseMayChange) {
  ASSERT_TRUE(MakeFolder(tree_ + L"\\logs\\old"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\logs\\old\\a.log"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\Quorvex.exe"));
  const std::wstring held = tree_ + L"\\logs\\core.log";
  ClientProcess viewer(outside_ + L"\\logviewer.exe", 120, held);
  ASSERT_TRUE(viewer.WaitUntilHolding(held, 10000));
  const TrustedPrincipals trusted = AdministratorsAndWineUser();

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_FALSE(Exists(tree_ + L"\\Quorvex.exe"));
  EXPECT_FALSE(Exists(tree_ + L"\\logs\\old"));
  EXPECT_TRUE(Exists(held));
  EXPECT_EQ(left.files, std::vector<std::wstring>{held});
  EXPECT_EQ(left.folders, (std::vector<std::wstring>{tree_ + L"\\logs", tree_}));
  EXPECT_TRUE(left.kept.empty());
  ASSERT_TRUE(OnlyTrustedCanChangeFolderChain(tree_ + L"\\logs", trusted));

  // Administrators alone (Wine shows the user as every file's owner): nothing goes by name.
  EXPECT_FALSE(ScheduleDeletionAtRestart(left));
  EXPECT_TRUE(PendingDeletions().empty());

  ASSERT_TRUE(ScheduleDeletionAtRestart(left, trusted));
  EXPECT_EQ(PendingDeletions(), (std::vector<std::wstring>{held, tree_ + L"\\logs", tree_}));
  EXPECT_TRUE(viewer.Running()) << "a program that is not the client's is left alone";

  ClearPendingDeletions();
  HeldFolder folder = HeldFolder::Open(tree_);
  EXPECT_TRUE(RemoveHeldFolderNowOrAtRestart(folder, trusted));
  EXPECT_EQ(PendingDeletions(), (std::vector<std::wstring>{held, tree_ + L"\\logs", tree_}));

  // A folder on the way that everyone may write to (the per-user data folder is one for every
  // program of the user): a program could put a link in place of what lies below it.
  ClearPendingDeletions();
  ASSERT_TRUE(SetWritableByEveryone(root_, true));
  EXPECT_FALSE(OnlyTrustedCanChangeFolderChain(tree_ + L"\\logs", trusted));
  EXPECT_FALSE(ScheduleDeletionAtRestart(left, trusted));
  HeldFolder again = HeldFolder::Open(tree_);
  EXPECT_FALSE(RemoveHeldFolderNowOrAtRestart(again, trusted));
  EXPECT_TRUE(PendingDeletions().empty());
  EXPECT_TRUE(Exists(held));
}

}  // namespace
