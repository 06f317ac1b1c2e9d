// The run's own files on POSIX: known by device and inode both, so that a
// file of another file system with the same inode number is listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <quickfp/own_files.h>
#include <sys/stat.h>

#include "folder_test.h"

namespace quickfp {
namespace {

using OwnFilesTest = testing_support::FolderTest;

TEST(OwnFiles, HoldsAFileByItsDeviceAndInodeBoth) {
  OwnFiles own;
  own.AddIdentity(64768, 12);
  own.AddIdentity(31, 7);
  struct Case {
    std::uint64_t device;
    std::uint64_t inode;
    bool held;
  };
  for (const Case& c :
       {Case{64768, 12, true}, Case{31, 7, true}, Case{31, 12, false},
        Case{64768, 7, false}, Case{64769, 12, false}}) {
    SCOPED_TRACE(testing::Message() << c.device << ":" << c.inode);
    EXPECT_EQ(own.HoldsIdentity(c.device, c.inode), c.held);
  }
  EXPECT_FALSE(OwnFiles().HoldsIdentity(64768, 12));
}

TEST_F(OwnFilesTest, ListsAFileOfAnotherDeviceWithTheSameInodeNumber) {
  const std::string path = File("out.qfp", "").string();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  OwnFiles mine;
  mine.AddPath(path.c_str());
  OwnFiles elsewhere;  // the same number on another file system
  elsewhere.AddIdentity(st.st_dev + 1, st.st_ino);
  const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  const std::size_t name_at = path.size() - 7;
  for (const std::uint64_t listed :
       {std::uint64_t{0}, std::uint64_t{st.st_ino}}) {
    SCOPED_TRACE(listed);
    EXPECT_TRUE(mine.Holds(folder, path, name_at, listed));
    EXPECT_TRUE(mine.Holds(-1, path, 0, listed));
    EXPECT_FALSE(elsewhere.Holds(folder, path, name_at, listed));
    EXPECT_FALSE(elsewhere.Holds(-1, path, 0, listed));
  }
  ::close(folder);
}

}  // namespace
}  // namespace quickfp
