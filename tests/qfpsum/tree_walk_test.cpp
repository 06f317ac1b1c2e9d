// The walk of a tree: its order, and the walk ahead, which gives the names
// of the walk on the caller's thread however far ahead it gets, and stops
// wherever the caller leaves it.
#include "tree_walk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "folder_test.h"
#include "walk_ahead.h"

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

TEST_F(BigTreeTest, WalkAheadGivesTheNamesOfTheWalkInItsOrder) {
  std::vector<NativeString> walked;
  TreeWalk walk(dir_.native(), [](NativeStringView, std::error_code) {
    FAIL() << "no directory should fail";
  });
  for (FileRequest file; walk.Next(file);) walked.push_back(file.path);
  ASSERT_EQ(walked.size(), 6000u);

  std::vector<NativeString> ahead;
  WalkAhead walk_ahead(WalkAhead::TreeAt(dir_.native()));
  FileRequest file;
  std::error_code failure;
  while (walk_ahead.Next(file, failure)) {
    EXPECT_FALSE(failure);
    ahead.push_back(file.path);
  }
  EXPECT_EQ(ahead, walked);
  EXPECT_FALSE(walk_ahead.Next(file, failure));  // and stays done
}

TEST_F(BigTreeTest, WalkAheadStopsWhereverTheCallerLeavesIt) {
  for (const int taken : {0, 1, 5000}) {
    SCOPED_TRACE(taken);
    WalkAhead walk_ahead(WalkAhead::TreeAt(dir_.native()));
    FileRequest file;
    std::error_code failure;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(walk_ahead.Next(file, failure));
    // Time for the walk to get as far ahead as it may, and wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }  // each destructor returns, with the walk waiting, running or done
}

TEST(WalkAhead, GivesAFolderThatCannotBeReadAsAFailure) {
  WalkAhead walk_ahead(WalkAhead::TreeAt(ToNative("no such folder")));
  FileRequest file;
  std::error_code failure;
  ASSERT_TRUE(walk_ahead.Next(file, failure));
  EXPECT_EQ(file.path, ToNative("no such folder"));
  EXPECT_TRUE(failure);
  EXPECT_FALSE(walk_ahead.Next(file, failure));
}

TEST(WalkAhead, RethrowsWhatStoppedTheWalksThreadAfterTheNamesBeforeIt) {
  // Memory that runs out in the walk's thread, before its first name, after
  // some, and past what may wait ahead: never a list cut short in silence.
  for (const int given : {0, 10, 9000}) {
    SCOPED_TRACE(given);
    WalkAhead walk_ahead([given](const auto& add) {
      WalkItem item;
      for (int i = 0; i < given; ++i) {
        item.file.path = ToNative(std::to_string(i));
        if (!add(item)) return;
      }
      throw std::bad_alloc();
    });
    FileRequest file;
    std::error_code failure;
    for (int i = 0; i < given; ++i) {
      ASSERT_TRUE(walk_ahead.Next(file, failure));
      EXPECT_EQ(file.path, ToNative(std::to_string(i)));
    }
    EXPECT_THROW(walk_ahead.Next(file, failure), std::bad_alloc);
  }
}

}  // namespace
}  // namespace quickfp
