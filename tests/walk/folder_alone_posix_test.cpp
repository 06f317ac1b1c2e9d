// One folder of a walk listed alone: the walk's entries in the walk's order
// with its rules, and its failures as values.
#include <gtest/gtest.h>
#include <quickfp/walk.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "folder_open.h"
#include "folder_test.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;

// Lists single folders of a small tree with ListFolder and compares the entries, or the failure,
// with what a walk would meet there. The fixture makes a root "top" with two plain files, a file
// for a pattern to leave out, and a folder "sub" that holds a link back to the root. One test
// covers listings that succeed, the other those that fail.
class FolderAloneTest : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    File("top/b.txt", "b");
    File("top/A", "A");
    File("top/sub/x", "x");
    File("top/skip.log", "left out");
    // The target is resolved from "sub", so "up" leads to "top", and following it would go round
    // for ever.
    fs::create_directory_symlink("..", dir_ / "top" / "sub" / "up");
    root_ = (dir_ / "top").native();
  }

  // The names of the entries of `listed`, "/" after a folder's.
  static std::vector<std::string> Names(const ListedFolder& listed) {
    std::vector<std::string> names;
    for (const ListedEntry& entry : listed.entries) {
      names.push_back(entry.name + (entry.is_folder ? "/" : ""));
    }
    return names;
  }

  NativeString root_;
};

TEST_F(FolderAloneTest, ListsAsTheWalkDoesWithItsRules) {
  ExcludePatterns excluded;
  excluded.Add("*.log");
  const WalkRules rules{&excluded, nullptr, true, false};
  struct Case {
    const char* what;
    FolderOfWalk folder;
    const WalkRules* rules;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"the root, no rules",
       {root_},
       nullptr,
       {"A", "b.txt", "skip.log", "sub/"}},
      {"the root, a pattern", {root_}, &rules, {"A", "b.txt", "sub/"}},
      {"a folder by its names", {root_, {}, {"sub"}}, nullptr, {"x"}},
      {"links to folders followed", {root_, {}, {"sub"}}, &rules, {"up/", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListedFolder listed = ListFolder(c.folder, c.rules);
    EXPECT_FALSE(listed.failure);
    // The checks below use the folder's Id and the last of the ids, so they need a listing that
    // succeeded.
    ASSERT_TRUE(listed.folder);
    EXPECT_EQ(Names(listed), c.names);
    // There is one id for the root and one for each name below it, the listed folder's last:
    // {"sub"} gives two.
    EXPECT_EQ(listed.ids.size(), c.folder.names.size() + 1);
    EXPECT_EQ(listed.ids.back(), listed.folder.Id());
  }
}

TEST_F(FolderAloneTest, GivesItsFailuresAsValues) {
  const WalkRules rules;
  const ListedFolder root = ListFolder({root_}, &rules);
  ASSERT_TRUE(root.folder);
  // Listing the root alone gives a single id, its own, which the loop case below needs as the top
  // of its way down.
  const FolderId top = root.ids.front();
  struct stat sub {};
  ASSERT_EQ(::stat((dir_ / "top" / "sub").c_str(), &sub), 0);
  struct Case {
    const char* what;
    FolderOfWalk folder;
    std::error_code failure;
  };
  // Adding 1 to the inode number of "sub" makes the folder found differ from the one expected. In
  // the last case the way down holds the ids of "top" and "sub", and "up" resolves to "top", whose
  // id is already there.
  const std::vector<Case> cases = {
      {"missing",
       {root_, {}, {"missing"}},
       std::error_code(ENOENT, std::system_category())},
      {"a file, not a folder",
       {root_, {}, {"A"}},
       std::error_code(ENOTDIR, std::system_category())},
      {"not the folder its parent listed",
       {root_, {}, {"sub"}, sub.st_ino + 1},
       std::error_code(FolderChangedError(), std::system_category())},
      {"a link back into the way down",
       {root_,
        root_ + "/sub/up",
        {},
        0,
        {top, {static_cast<std::uint64_t>(sub.st_dev), sub.st_ino}}},
       LoopError()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListedFolder listed = ListFolder(c.folder, &rules);
    EXPECT_EQ(listed.failure, c.failure) << listed.failure.message();
    // A failure comes with no folder, entries or ids, so a caller never gets part of a listing.
    EXPECT_FALSE(listed.folder);
    EXPECT_TRUE(listed.entries.empty());
    EXPECT_TRUE(listed.ids.empty());
  }
}

}  // namespace
}  // namespace quickfp
