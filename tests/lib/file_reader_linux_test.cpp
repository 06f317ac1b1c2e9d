// The Linux reader: a window read partly from the page cache and the rest
// through the ring, a file that shrinks between its size and its read, and
// the standard streams a worker's own table of files keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <quickfp/fingerprint.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "file_fixture_posix.h"
#include "file_reader.h"
#include "file_request.h"
#include "file_table.h"

namespace quickfp {
namespace {

using testing_support::DropFromPageCache;
using testing_support::PositionBytes;
using testing_support::ScratchDirectory;

// Reads one file with a reader that keeps files in flight, and gives what
// came of it.
struct ReadOutcome {
  WindowRead read;
  std::string fingerprint;
};

class FileReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QUICKFP_TESTS_WRAPPED != 0) {
      // valgrind sees no byte that the kernel writes through the ring.
      GTEST_SKIP() << "the reads through the ring are the kernel's";
    }
  }

  // On the disk of the build, where the page cache can drop a file's pages
  // (a temporary folder may be tmpfs).
  ScratchDirectory dir_{std::filesystem::current_path()};
  std::unique_ptr<FileReader> reader_ = FileReader::Create(1);

  // Starts `path`, calls `between`, and finishes it.
  template <typename Between>
  ReadOutcome Read(const std::filesystem::path& path, const Between& between) {
    std::optional<ReadOutcome> outcome;
    FileRequest request;
    request.path = path.native();
    reader_->Start(request, 7);
    between();
    while (reader_->Busy()) {
      reader_->Finish([&](const FinishedRead& finished) {
        EXPECT_EQ(finished.tag, 7u);
        outcome = ReadOutcome{finished.read,
                              FingerprintText(SumWindow(finished.window))};
      });
    }
    EXPECT_TRUE(outcome.has_value());
    return outcome.value_or(ReadOutcome{});
  }
};

TEST_F(FileReaderTest, ReadsTheRestOfAPartlyCachedWindowAtItsOffset) {
  for (const off_t cached : {0, 4096, 8192, 28672}) {
    SCOPED_TRACE(cached);
    const std::string bytes = PositionBytes(40000, 3);
    const std::filesystem::path path = dir_.File("partly", bytes);
    ASSERT_TRUE(DropFromPageCache(path, cached))
        << "this file system keeps every page in the cache";
    const ReadOutcome outcome = Read(path, [] {});
    EXPECT_EQ(outcome.read.status, FileStatus::kOk);
    EXPECT_EQ(outcome.read.size, 40000);
    EXPECT_EQ(outcome.read.length, SampleWindow);
    EXPECT_EQ(outcome.fingerprint,
              FingerprintText(SumWindow(
                  std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            bytes.size()))));
  }
}

TEST_F(FileReaderTest, TakesAFileThatShrankAfterItsSizeAsShort) {
  if (QUICKFP_TESTS_RING == 0) {
    GTEST_SKIP() << "without a ring a file is sized and read at once";
  }
  for (const off_t kept : {0, 100, 8192}) {
    SCOPED_TRACE(kept);
    // A disk quick enough can bring the pages in before Start returns, and
    // the file is then whole when cut: only a read left to the ring counts.
    bool waited = false;
    for (int attempt = 0; attempt < 50 && !waited; ++attempt) {
      const std::filesystem::path path =
          dir_.File("shrinking", PositionBytes(40000, 5));
      ASSERT_TRUE(DropFromPageCache(path, 0))
          << "this file system keeps every page in the cache";
      // Sized at Start, its read waiting in the ring: cut it before the read.
      const ReadOutcome outcome = Read(path, [&] {
        waited = !reader_->HasFinished();
        ASSERT_EQ(::truncate(path.c_str(), kept), 0);
      });
      if (waited) {
        EXPECT_EQ(outcome.read.status, FileStatus::kShortFile);
      }
    }
    ASSERT_TRUE(waited) << "every read finished before it reached the ring";
  }
}

TEST(FileTable, AWorkersOwnTableKeepsTheStandardStreamsOnly) {
  const int kept = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(kept, 3);
  bool own_table = false;
  bool standard_streams = false;
  std::thread([&] {
    UseOwnFileTable();
    own_table = ::fcntl(kept, F_GETFD) == -1;
    standard_streams = ::fcntl(0, F_GETFD) != -1 && ::fcntl(1, F_GETFD) != -1 &&
                       ::fcntl(2, F_GETFD) != -1;
  }).join();
  EXPECT_NE(::fcntl(kept, F_GETFD), -1);  // the process's table keeps it
  ::close(kept);
  if (!own_table) {
    GTEST_SKIP() << "the kernel gives no thread a table of its own";
  }
  EXPECT_TRUE(standard_streams);
}

}  // namespace
}  // namespace quickfp
