// The walk of a tree: its order, and the walk ahead, which gives the names
// of the walk on the caller's thread however far ahead it gets, and stops
// wherever the caller leaves it.
#include <gtest/gtest.h>
#include <quickfp/exclude_patterns.h>
#include <quickfp/walk.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "folder_test.h"
#include "walk/folder_listing.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, the root of the walks.
using TreeWalkTest = testing_support::FolderTest;

// A tree of more names than may wait ahead, in folders at several depths.
class BigTreeTest : public TreeWalkTest {
 protected:
  void SetUp() override {
    TreeWalkTest::SetUp();
    for (const char* folder : {"a", "b/c", "b/c/d", "e"}) {
      fs::create_directories(dir_ / folder);
      for (int i = 0; i < 1500; ++i) {
        std::ofstream(dir_ / folder / std::to_string(i));
      }
    }
    fs::create_directory(dir_ / "empty");
  }
};

// The names of a walk of `root`, below it, in UTF-8.
std::vector<std::string> Walked(const fs::path& root) {
  std::vector<std::string> names;
  TreeWalk walk(root.native(), [](NativeStringView, std::error_code) {});
  for (FileRequest file; walk.Next(file);) {
    const std::u8string utf8 =
        fs::path(file.path).lexically_relative(root).generic_u8string();
    names.emplace_back(utf8.begin(), utf8.end());
  }
  return names;
}

TEST_F(TreeWalkTest, WalksInByteOrderOfNamesPastTheirFirstBytes) {
  const fs::path tree = dir_ / "order";
  // Capitals first, names alike in their first 8 bytes and more, one a
  // prefix of another, bytes past 0x7F, and UTF-8 whose order is not
  // UTF-16's (U+FF61 before U+1F600).
  const std::vector<std::string> sorted = {"B",
                                           "a",
                                           "a\xC3\xA9",
                                           "prefix-l",
                                           "prefix-lo",
                                           "prefix-long",
                                           "prefix-long-a",
                                           "prefix-long-b/x",
                                           "prefix-longer",
                                           "z",
                                           "\xC3\xA9",
                                           "\xEF\xBD\xA1",
                                           "\xF0\x9F\x98\x80"};
  // Made in an order of their own: some file systems list in that order.
  for (const std::size_t i : {4, 8, 2, 12, 6, 0, 11, 7, 3, 9, 1, 5, 10}) {
    const fs::path path =
        tree / std::u8string(sorted[i].begin(), sorted[i].end());
    fs::create_directories(path.parent_path());
    std::ofstream{path};
  }
  EXPECT_EQ(Walked(tree), sorted);
}

TEST(LoopsBack, KnowsAFolderAboveByItsDeviceAndNumberBoth) {
  // A mounted root shares its number with a folder above it on another
  // device: no loop; the same device and number: one.
  const std::vector<FolderId> way_down = {{64768, 2}, {64768, 131}, {31, 7}};
  const auto id_of = [](const FolderId& id) { return id; };
  struct Case {
    FolderId entered;
    bool loops;
  };
  for (const Case& c : {Case{{64768, 2}, true}, Case{{31, 7}, true},
                        Case{{31, 2}, false}, Case{{64768, 7}, false},
                        Case{{1, 131}, false}, Case{{31, 131}, false}}) {
    SCOPED_TRACE(testing::Message()
                 << c.entered.device << ":" << c.entered.number);
    EXPECT_EQ(LoopsBack(c.entered, way_down, id_of), c.loops);
  }
  EXPECT_FALSE(LoopsBack({64768, 2}, std::vector<FolderId>{}, id_of));
}

TEST_F(TreeWalkTest, HoldsTheFoldersOfItsWayDownNotAllItListed) {
  // 100 deep with a folder beside each level, and 100 folders side by
  // side: 300 folders, never more than the way down alive at once.
  static constexpr std::size_t kDepth = 100;
  fs::path at;
  for (std::size_t i = 0; i < kDepth; ++i) {
    File(at / "f", "");
    File(at / "s" / "g", "");
    at /= "t";
  }
  for (int i = 0; i < 100; ++i) File("w" + std::to_string(i) + "/h", "");
  const std::size_t before = FolderRef::Alive();
  for (const unsigned helpers : {0u, 2u}) {
    SCOPED_TRACE(helpers);
    std::size_t most = 0;
    std::size_t files = 0;
    {
      TreeWalk walk(
          dir_.native(), [](NativeStringView, std::error_code) {}, nullptr,
          helpers);
      for (FileRequest file; walk.Next(file);) {
        ++files;
        most = std::max(most, FolderRef::Alive() - before);
      }
    }
    EXPECT_EQ(files, 2 * kDepth + 100);
    // The way down, the 64 folders helpers may have listed ahead of it, and
    // each helper's own few: the 4 its chain holds and the one it lists.
    EXPECT_LE(most, kDepth + 2 + (helpers == 0 ? 0 : 64 + 5 * helpers));
    EXPECT_GT(most, kDepth);
    EXPECT_EQ(FolderRef::Alive(), before);
  }
}

// A tree shaped so that helpers listing ahead race the walk and each
// other: a huge folder beside small ones, a wide folder of small folders
// with folders in some, a deep chain, a link back up, names to leave out.
class RaceTreeTest : public TreeWalkTest {
 protected:
  void SetUp() override {
    TreeWalkTest::SetUp();
    for (int i = 0; i < 3000; ++i) Touch("m/huge/" + std::to_string(i));
    Touch("m/a-small/x");
    Touch("m/z-small/y");
    for (int i = 0; i < 150; ++i) {
      const std::string folder = "wide/" + std::to_string(i * 7919 % 1000);
      Touch(folder + "/f");
      Touch(folder + "/g.skip");
      if (i % 10 == 0) Touch(folder + "/sub/" + std::to_string(i) + "/h");
    }
    std::string deep = "deep";
    for (int level = 0; level < 100; ++level) {
      deep += "/d";
      Touch(deep + "/f" + std::to_string(level));
    }
    std::error_code error;
    fs::create_directory_symlink("../..", dir_ / "wide/0/up", error);
    linked_ = !error;
    Touch("z");
    excluded_.Add("*.skip");
    excluded_.Add("wide/7*/");
    rules_.excluded = &excluded_;
  }
  void Touch(const std::string& name) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream{dir_ / name};
  }

  // The walk of the tree with `helpers`, `follow` links or not: its names
  // and its failures, "!" before a failure, as they come.
  std::vector<NativeString> Walk(unsigned helpers, bool follow) {
    rules_.follow_links = follow;
    std::vector<NativeString> events;
    TreeWalk walk(
        dir_.native(),
        [&](NativeStringView folder, std::error_code error) {
          EXPECT_EQ(error, LoopError());
          events.push_back(ToNative("!").append(folder));
        },
        &rules_, helpers);
    EXPECT_EQ(walk.Helpers(), helpers);
    for (FileRequest file; walk.Next(file);) events.push_back(file.path);
    return events;
  }

  // What a walk of the tree gives, found apart from the walk.
  std::vector<NativeString> Expected(const fs::path& folder) const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
      entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) {
                return a.filename().native() < b.filename().native();
              });
    std::vector<NativeString> names;
    for (const fs::path& entry : entries) {
      const std::string relative =
          entry.lexically_relative(dir_).generic_string();
      const bool is_folder = fs::is_directory(fs::symlink_status(entry));
      if (excluded_.Excludes(relative, is_folder)) continue;
      if (is_folder) {
        const std::vector<NativeString> below = Expected(entry);
        names.insert(names.end(), below.begin(), below.end());
      } else if (!fs::is_symlink(entry)) {
        names.push_back(entry.native());
      }
    }
    return names;
  }

  ExcludePatterns excluded_;
  WalkRules rules_;
  bool linked_ = false;  // where the system lets the test make links
};

TEST_F(RaceTreeTest, HelpersListingAheadKeepTheWalksOrder) {
  const std::vector<NativeString> expected = Expected(dir_);
  ASSERT_GT(expected.size(), 3000u);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const unsigned helpers : {0u, 1u, 3u}) {
      SCOPED_TRACE(helpers);
      EXPECT_TRUE(Walk(helpers, false) == expected);
    }
  }
}

TEST_F(RaceTreeTest, HelpersReportFailuresWhereTheWalkComesToThem) {
  if (!linked_) GTEST_SKIP() << "no link to a folder";
  // Followed, the link up is a loop, reported between the names around it.
  const std::vector<NativeString> alone = Walk(0, true);
  const auto loops = std::count_if(
      alone.begin(), alone.end(),
      [](const NativeString& e) { return e.starts_with(ToNative("!")); });
  ASSERT_EQ(loops, 1);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(Walk(3, true) == alone);
  }
}

TEST(TreeWalk, TakesItsHelpersFromTheJobsAndLeavesTheCallersToTheBatch) {
  struct Case {
    unsigned jobs;
    unsigned helpers;
  };
  // None below eight jobs, one for each eight, at most three.
  for (const Case c :
       {Case{1, 0}, Case{2, 0}, Case{7, 0}, Case{8, 1}, Case{15, 1},
        Case{16, 2}, Case{23, 2}, Case{24, 3}, Case{kMostJobs, 3}}) {
    SCOPED_TRACE(c.jobs);
    EXPECT_EQ(TreeWalk::HelpersFor(c.jobs), c.helpers);
  }
}

}  // namespace
}  // namespace quickfp
