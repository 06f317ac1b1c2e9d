// The open folders of one thread on its way through a walk's tree: within
// their bound, each the very folder the walk listed, or none.
#include "folder_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "file_stream.h"
#include "folder_open.h"
#include "folder_test.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;

// What the file "marker" in the open folder `handle` holds: each folder of
// the tests' trees names itself so.
std::string Marker(std::intptr_t handle) {
  int error = 0;
  const std::optional<FileStream> file =
      FileStream::OpenIn(handle, fs::path("marker").c_str(), error);
  if (!file) return "no marker: " + std::to_string(error);
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  bytes.resize(file->Read(reinterpret_cast<std::uint8_t*>(bytes.data()),
                          bytes.size(), error));
  return bytes;
}

class FolderChainTest : public testing_support::FolderTest {
 protected:
  // Makes the folder `relative` below the root, holding its marker.
  void Folder(const std::string& relative) {
    fs::create_directories(dir_ / relative);
    std::ofstream(dir_ / relative / "marker") << relative;
  }

  // The folders of `relative` below the root, as a walk opens them, the
  // root first.
  std::vector<FolderRef> Walked(const std::vector<std::string>& relative) {
    FolderChain walk(2);
    int error = 0;
    std::vector<FolderRef> folders = {walk.OpenRoot(dir_.native(), error)};
    std::vector<std::string> names = {""};
    for (const std::string& path : relative) {
      const std::size_t slash = path.rfind('/');
      const std::string parent =
          slash == std::string::npos ? "" : path.substr(0, slash);
      const auto in = std::find(names.begin(), names.end(), parent);
      if (in == names.end()) {
        ADD_FAILURE() << "no parent for " << path;
        return folders;
      }
      const std::string name = path.substr(slash + 1);
      folders.push_back(
          walk.OpenChild(folders[static_cast<std::size_t>(in - names.begin())],
                         fs::path(name).native(), 0, error));
      names.push_back(path);
      EXPECT_TRUE(folders.back()) << path;
    }
    return folders;
  }
};

TEST_F(FolderChainTest, OpensEachFolderOfATreeInAnyOrderWithinItsBound) {
  std::vector<std::string> relative;
  std::string deep;
  for (int i = 0; i < 40; ++i) {
    deep += (i == 0 ? "" : "/") + std::string(1, char('a' + i % 26));
    relative.push_back(deep);
    if (i % 5 == 0) relative.push_back(deep + "/side");
  }
  for (const std::string& path : relative) Folder(path);
  const std::vector<FolderRef> walked = Walked(relative);
  std::vector<std::size_t> order(relative.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);

  FolderChain chain(3);
  for (int round = 0; round < 3; ++round) {
    for (const std::size_t i : order) {
      int error = 0;
      const std::intptr_t handle = chain.Open(walked[i + 1], error);
      ASSERT_NE(handle, FolderChain::kNoHandle) << relative[i];
      EXPECT_EQ(Marker(handle), relative[i]);
    }
  }
}

TEST_F(FolderChainTest, GivesNoFolderThatIsNotTheOneTheWalkListed) {
  Folder("a/b");
  const std::vector<FolderRef> folders = Walked({"a", "a/b"});
  const FolderRef& b = folders[2];
  // "a" moved away, and a folder of its name in its place.
  fs::rename(dir_ / "a", dir_ / "moved");
  Folder("a/b");
  FolderChain chain(4);
  int error = 0;
  EXPECT_EQ(chain.Open(b, error), FolderChain::kNoHandle);
  EXPECT_EQ(error, FolderChangedError());
}

TEST_F(FolderChainTest, OpensNoFolderThroughALink) {
  Folder("a/b");
  const std::vector<FolderRef> folders = Walked({"a", "a/b"});
  fs::rename(dir_ / "a", dir_ / "moved");
  std::error_code made;
  fs::create_directory_symlink("moved", dir_ / "a", made);
  if (made || !fs::is_symlink(fs::symlink_status(dir_ / "a"))) {
    GTEST_SKIP() << "the system made no link";
  }
  FolderChain chain(4);
  int error = 0;
  EXPECT_EQ(chain.Open(folders[2], error), FolderChain::kNoHandle);
  EXPECT_NE(error, 0);
}

TEST_F(FolderChainTest, ClimbsOnlyToTheParentTheWalkListed) {
  Folder("a");
  Folder("a/b");
  Folder("c");
  const std::vector<FolderRef> folders = Walked({"a", "a/b", "c"});
  const FolderRef& a = folders[1];
  const FolderRef& b = folders[2];
  FolderChain chain(1);  // holds b alone, to climb from it by ".."
  int error = 0;
  ASSERT_NE(chain.Open(b, error), FolderChain::kNoHandle);
  fs::rename(dir_ / "a/b", dir_ / "c/b");  // b's ".." is c now
  const std::intptr_t handle = chain.Open(a, error);
  ASSERT_NE(handle, FolderChain::kNoHandle);
  EXPECT_EQ(Marker(handle), "a");
}

TEST_F(FolderChainTest, MovesInAWalksOrderCostTheStepsBetweenFolders) {
  // A chain 400 deep, a folder "s" beside each "d": the walk goes down
  // the d's, then to each s on its way back up, so that most moves climb
  // further than the chain holds. Each step is one open; reopening each
  // s's parent from the root would cost 80,000.
  static constexpr int kDepth = 400;
  int error = 0;
  const std::optional<OpenedFolder> root = OpenFolderAt(dir_.c_str(), error);
  ASSERT_TRUE(root);
  const std::optional<OpenedFolder> above =
      OpenParentFolder(root->handle, error);
  CloseFolder(root->handle);
  if (!above) GTEST_SKIP() << "the system gives no open folder's parent";
  CloseFolder(above->handle);
  fs::path at = dir_;
  for (int i = 0; i < kDepth; ++i) {
    fs::create_directory(at / "s");
    fs::create_directory(at / "d");
    at /= "d";
  }
  FolderChain chain(16);
  std::vector<FolderRef> way = {chain.OpenRoot(dir_.native(), error)};
  for (int i = 0; i < kDepth; ++i) {
    way.push_back(
        chain.OpenChild(way.back(), fs::path("d").native(), 0, error));
    ASSERT_TRUE(way.back()) << i;
  }
  for (int i = kDepth; i-- > 0;) {
    const FolderRef side = chain.OpenChild(way[static_cast<std::size_t>(i)],
                                           fs::path("s").native(), 0, error);
    ASSERT_TRUE(side) << i;
    ASSERT_NE(chain.Open(side, error), FolderChain::kNoHandle) << i;
  }
  // Down 400, back up 400 climbing, 400 s's.
  EXPECT_LE(chain.Opens(), std::size_t{3} * kDepth + 50);
}

}  // namespace
}  // namespace quickfp
