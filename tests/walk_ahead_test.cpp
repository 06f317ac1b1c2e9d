// The walk ahead: the names of the walk on the caller's thread, in its order,
// however far ahead it gets, and a stop wherever the caller leaves it.
#include "walk_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "tree_walk.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;

class WalkAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    do {
      root_ = fs::temp_directory_path() /
              ("quickfp-walk-" + std::to_string(std::random_device()()));
    } while (!fs::create_directory(root_));
    // More names than may wait ahead, in folders at several depths.
    for (const char* folder : {"a", "b/c", "b/c/d", "e"}) {
      fs::create_directories(root_ / folder);
      for (int i = 0; i < 1500; ++i) {
        std::ofstream(root_ / folder / std::to_string(i));
      }
    }
    fs::create_directory(root_ / "empty");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(WalkAheadTest, GivesTheNamesOfTheWalkInItsOrder) {
  std::vector<NativeString> walked;
  TreeWalk walk(root_.native(), [](NativeStringView, std::error_code) {
    FAIL() << "no directory should fail";
  });
  for (NativeString name; walk.Next(name);) walked.push_back(name);
  ASSERT_EQ(walked.size(), 6000u);

  std::vector<NativeString> ahead;
  WalkAhead walk_ahead(root_.native());
  NativeString name;
  std::error_code failure;
  while (walk_ahead.Next(name, failure)) {
    EXPECT_FALSE(failure);
    ahead.push_back(name);
  }
  EXPECT_EQ(ahead, walked);
  EXPECT_FALSE(walk_ahead.Next(name, failure));  // and stays done
}

TEST_F(WalkAheadTest, StopsWhereverTheCallerLeavesIt) {
  for (const int taken : {0, 1, 5000}) {
    SCOPED_TRACE(taken);
    WalkAhead walk_ahead(root_.native());
    NativeString name;
    std::error_code failure;
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(walk_ahead.Next(name, failure));
    // Time for the walk to get as far ahead as it may, and wait there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }  // each destructor returns, with the walk waiting, running or done
}

TEST(WalkAhead, GivesAFolderThatCannotBeReadAsAFailure) {
  WalkAhead walk_ahead(ToNative("no such folder"));
  NativeString name;
  std::error_code failure;
  ASSERT_TRUE(walk_ahead.Next(name, failure));
  EXPECT_EQ(name, ToNative("no such folder"));
  EXPECT_TRUE(failure);
  EXPECT_FALSE(walk_ahead.Next(name, failure));
}

}  // namespace
}  // namespace quickfp
