// The open folders of one thread on its way through a walk's tree: within
// their bound, each the very folder the walk listed, or none.
#include "folder_chain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace quickfp {
namespace {

namespace fs = std::filesystem;

// Device and inode together identify the folder itself, whatever path led to it, so an id from a
// descriptor can be compared with one from a path.
FolderId IdOf(int fd) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino)};
}

FolderId IdOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino)};
}

// Listing the directory takes a descriptor of its own, which is counted as well. Every call
// includes it, so comparing two counts remains exact.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(
      fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class FolderChainTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it made over the X's in place, so `pattern` must be a writable
    // string and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "quickfp-chain-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // The folders of `relative` below the root, as a walk opens them.
  std::vector<FolderRef> Walked(const std::vector<std::string>& relative) {
    // This chain ends with the function while the refs live on in the tests, which open them
    // through chains of their own. `relative` must list each parent before its children, since a
    // child is opened from its parent's ref.
    FolderChain walk(2);
    int error = 0;
    std::vector<FolderRef> folders = {walk.OpenRoot(root_.string(), error)};
    for (const std::string& path : relative) {
      const fs::path name = fs::path(path).filename();
      const fs::path parent = fs::path(path).parent_path();
      const auto in = std::find_if(
          folders.begin(), folders.end(), [&](const FolderRef& f) {
            return PathOf(f) == (parent.empty() ? root_ : root_ / parent);
          });
      if (in == folders.end()) {
        ADD_FAILURE() << "no parent for " << path;
        return folders;
      }
      folders.push_back(walk.OpenChild(*in, name.string(), 0, error));
      EXPECT_TRUE(folders.back()) << path;
    }
    return folders;
  }

  static fs::path PathOf(const FolderRef& folder) {
    // The root's name is the whole path given to OpenRoot, so the recursion ends there: "a/b"
    // becomes root_ / "a" / "b".
    if (folder.Depth() == 0) return folder.Name();
    return PathOf(folder.Parent()) / folder.Name();
  }

  fs::path root_;
};

TEST_F(FolderChainTest, OpensEachFolderOfATreeInAnyOrderWithinItsBound) {
  std::vector<std::string> relative;
  std::string deep;
  for (int i = 0; i < 40; ++i) {
    // Gives "a", "a/b", "a/b/c" and so on, 40 levels deep, the letters starting over after "z".
    // Every fifth level also gets a "side" folder, so that the tree has branches to cross.
    deep += (i == 0 ? "" : "/") + std::string(1, char('a' + i % 26));
    relative.push_back(deep);
    if (i % 5 == 0) relative.push_back(deep + "/side");
  }
  fs::create_directories(root_ / deep);
  for (const std::string& path : relative) fs::create_directories(root_ / path);
  std::vector<FolderRef> folders = Walked(relative);
  std::mt19937 random(7);
  // The shuffled order makes the chain go up, down and across branches instead of following the
  // order of the walk.
  std::shuffle(folders.begin(), folders.end(), random);

  constexpr std::size_t kMostHeld = 3;
  // Counted after the walk and before the chain exists, so the difference measured below is what
  // the chain holds.
  const std::size_t before = OpenDescriptors();
  FolderChain chain(kMostHeld);
  // Later rounds begin with whatever folders the round before left open, not with an empty chain.
  for (int round = 0; round < 3; ++round) {
    for (const FolderRef& folder : folders) {
      int error = 0;
      const std::intptr_t fd = chain.Open(folder, error);
      ASSERT_NE(fd, FolderChain::kNoHandle) << PathOf(folder);
      // Checked twice: against what the path names on disk now, and against the id the walk
      // recorded.
      EXPECT_EQ(IdOf(static_cast<int>(fd)), IdOf(PathOf(folder)));
      EXPECT_EQ(IdOf(static_cast<int>(fd)), folder.Id());
      EXPECT_LE(OpenDescriptors(), before + kMostHeld);
    }
  }
}

TEST_F(FolderChainTest, GivesNoFolderThatIsNotTheOneTheWalkListed) {
  fs::create_directories(root_ / "a/b");
  const std::vector<FolderRef> folders = Walked({"a", "a/b"});
  const FolderRef& b = folders[2];
  // "a" moved away, and a folder of its name, or a link, in its place.
  fs::rename(root_ / "a", root_ / "moved");
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    int error;
  };
  // In both cases the path "a/b" exists, so opening by path alone would succeed. The first leads
  // to a new folder with another id. The link leads to the very folder the walk listed, so
  // comparing ids would not refuse it; only not following links does.
  for (const Case& c :
       {Case{"another folder",
             [](const fs::path& a) { fs::create_directories(a / "b"); },
             ENOENT},
        Case{"a link to the folder itself",
             [](const fs::path& a) {
               fs::create_directory_symlink("moved", a);
             },
             ENOTDIR}}) {  // O_DIRECTORY refuses a link it may not follow
    SCOPED_TRACE(c.what);
    c.make(root_ / "a");
    // A new chain for each case holds nothing yet, so it has to reach b by way of the replaced
    // name "a".
    FolderChain chain(4);
    int error = 0;
    EXPECT_EQ(chain.Open(b, error), FolderChain::kNoHandle);
    EXPECT_EQ(error, c.error);
    // Frees the name "a" for the next case. remove_all deletes a link itself and not its target,
    // so "moved" is kept.
    fs::remove_all(root_ / "a");
  }
}

TEST_F(FolderChainTest, ClimbsOnlyToTheParentTheWalkListed) {
  fs::create_directories(root_ / "a/b");
  fs::create_directories(root_ / "c");
  const std::vector<FolderRef> folders = Walked({"a", "a/b", "c"});
  const FolderRef& a = folders[1];
  const FolderRef& b = folders[2];
  FolderChain chain(1);  // holds b alone, to climb from it by ".."
  int error = 0;
  ASSERT_NE(chain.Open(b, error), FolderChain::kNoHandle);
  // The descriptor held for b stays valid across the rename, but its ".." now gives c, whose id is
  // not the one listed for a. The chain must notice this and reach a another way; the last check
  // would fail if it returned c.
  fs::rename(root_ / "a/b", root_ / "c/b");  // b's ".." is c now
  const std::intptr_t fd = chain.Open(a, error);
  ASSERT_NE(fd, FolderChain::kNoHandle);
  EXPECT_EQ(IdOf(static_cast<int>(fd)), IdOf(root_ / "a"));
}

}  // namespace
}  // namespace quickfp
