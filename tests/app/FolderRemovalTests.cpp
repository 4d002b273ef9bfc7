// Removing a folder tree without following links, and scheduling what is still in use for the
// next restart: real folders, Linux-side links that Wine shows as directory links, a file held
// open by a real process, and the prefix's "PendingFileRenameOperations".
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FolderRemoval.h"
#include "tests/app/EngineFixtures.h"

using namespace enginetest;

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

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
  EXPECT_TRUE(RemoveFolderNowOrAtRestart(tree_));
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
  // What stays is only a link Wine cannot remove as a link (it shows a link to a file as a plain
  // file, which only its real path gives away) and the folders holding one, each before its folder.
  EXPECT_EQ(left.files, std::vector<std::wstring>{tree_ + L"\\notes.txt"});
  const std::vector<std::wstring> expected = {tree_ + L"\\profiles", tree_ + L"\\sub\\cache", tree_ + L"\\sub",
                                              tree_};
  std::vector<std::wstring> folders = left.folders;
  // The two links come in the folder's listing order; the folders after what they hold.
  ASSERT_EQ(folders.size(), expected.size());
  EXPECT_EQ(folders.back(), tree_);
  const auto position = [&](const std::wstring& path) {
    for (size_t i = 0; i < folders.size(); ++i) {
      if (folders[i] == path) return static_cast<int>(i);
    }
    return -1;
  };
  for (const std::wstring& path : expected) EXPECT_GE(position(path), 0) << Narrow(path);
  EXPECT_LT(position(tree_ + L"\\sub\\cache"), position(tree_ + L"\\sub"));

  // Scheduling them deletes nothing now.
  EXPECT_TRUE(ScheduleDeletionAtRestart(left));
  EXPECT_TRUE(Exists(outside_ + L"\\sentinel.txt"));
  EXPECT_TRUE(Exists(root_ + L"\\Empty"));

  // The folder itself a link: the link goes or stays, its target is untouched.
  ASSERT_TRUE(Link(root_ + L"\\Linked VPN", "Documents"));
  RemovalLeftovers linked;
  RemoveTreeWithoutFollowingLinks(root_ + L"\\Linked VPN", linked);
  EXPECT_TRUE(Exists(outside_ + L"\\sentinel.txt"));
  EXPECT_TRUE(linked.files.empty());
  EXPECT_LE(linked.folders.size(), 1u);
}

// A program that is not the client's keeps a file open: the rest goes now, the file and the
// folders holding it are scheduled, files first and then folders deepest first.
TEST_F(FolderRemoval, FilesInUseAreScheduledForTheNextRestart) {
  ASSERT_TRUE(MakeFolder(tree_ + L"\\logs\\old"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\logs\\old\\a.log"));
  ASSERT_TRUE(WriteFile(tree_ + L"\\Quorvex.exe"));
  const std::wstring held = tree_ + L"\\logs\\core.log";
  ClientProcess viewer(outside_ + L"\\logviewer.exe", 120, held);
  ASSERT_TRUE(viewer.WaitUntilHolding(held, 10000));

  RemovalLeftovers left;
  RemoveTreeWithoutFollowingLinks(tree_, left);
  EXPECT_FALSE(Exists(tree_ + L"\\Quorvex.exe"));
  EXPECT_FALSE(Exists(tree_ + L"\\logs\\old"));
  EXPECT_TRUE(Exists(held));
  EXPECT_EQ(left.files, std::vector<std::wstring>{held});
  EXPECT_EQ(left.folders, (std::vector<std::wstring>{tree_ + L"\\logs", tree_}));

  ASSERT_TRUE(ScheduleDeletionAtRestart(left));
  EXPECT_EQ(PendingDeletions(), (std::vector<std::wstring>{held, tree_ + L"\\logs", tree_}));
  EXPECT_TRUE(viewer.Running()) << "a program that is not the client's is left alone";

  ClearPendingDeletions();
  EXPECT_TRUE(RemoveFolderNowOrAtRestart(tree_));
  EXPECT_EQ(PendingDeletions(), (std::vector<std::wstring>{held, tree_ + L"\\logs", tree_}));
}

}  // namespace
