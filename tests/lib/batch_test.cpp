// The batch of many files: results in order whatever the threads, failures
// as values, and a stop that propagates.
#include <gtest/gtest.h>
#include <quickfp/batch.h>
#include <quickfp/fingerprint.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "folder_test.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;

class BatchTest : public testing_support::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    // Files of many sizes, and names that cannot be read between them.
    for (int i = 0; i < 500; ++i) {
      const fs::path path = dir_ / std::to_string(i);
      if (i % 50 == 7) {
        paths_.push_back(dir_ / ("missing-" + std::to_string(i)));
      } else if (i % 50 == 8) {
        paths_.push_back(dir_);
      } else {
        std::ofstream(path, std::ios::binary)
            << std::string(static_cast<std::size_t>(i) * 131 % 50000, char(i));
        paths_.push_back(path);
      }
    }
  }
  std::vector<std::pair<fs::path, FileResult>> Run(unsigned jobs) {
    std::vector<std::pair<fs::path, FileResult>> results;
    std::size_t next = 0;
    FingerprintBatch(
        [&](PathText& path) {
          if (next == paths_.size()) return false;
          path = paths_[next++].native();
          return true;
        },
        [&](const PathText& path, const FileResult& result) {
          results.emplace_back(path, result);
        },
        BatchOptions{jobs});
    return results;
  }

  std::vector<fs::path> paths_;
};

TEST_F(BatchTest, GivesEachFileItsResultInOrderForEveryJobCount) {
  for (unsigned jobs : {1u, 3u, 16u, 0u}) {
    SCOPED_TRACE(jobs);
    const auto results = Run(jobs);
    ASSERT_EQ(results.size(), paths_.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      const auto& [path, result] = results[i];
      ASSERT_EQ(path, paths_[i]);
      if (i % 50 == 7 || i % 50 == 8) {
        EXPECT_EQ(result.status, FileStatus::kOpenFailed);
        EXPECT_NE(result.error, 0);
        EXPECT_NE(FailureText(result), "");  // the OS's own text
        // Past the first few hundred, in a slot an earlier file's figures
        // filled.
        EXPECT_EQ(result.fingerprint, "");
        EXPECT_EQ(result.size, 0);
        continue;
      }
      std::int64_t size = 0;
      EXPECT_EQ(result.fingerprint, FileFingerprint(path, size));
      EXPECT_EQ(result.size, size);
      EXPECT_EQ(result.status, FileStatus::kOk);
    }
  }
}

TEST_F(BatchTest, AnExceptionFromTheCallerStopsTheBatch) {
  std::size_t handed = 0;
  std::size_t asked = 0;
  EXPECT_THROW(FingerprintBatch(
                   [&](PathText& path) {
                     path = paths_[asked++ % paths_.size()].native();
                     return true;  // never ends by itself
                   },
                   [&](const PathText&, const FileResult&) {
                     if (++handed == 100) throw std::runtime_error("enough");
                   },
                   BatchOptions{4}),
               std::runtime_error);
  EXPECT_EQ(handed, 100u);
}

// Batches stopped at once by the caller: readers end while others start, and
// the kernel maps a new ring where an ended one was. Under ThreadSanitizer,
// a race unless the readers order the one's end before the other's start.
TEST_F(BatchTest, ReadersEndingWhileOthersStartRaceWithNone) {
  for (int round = 0; round < 200; ++round) {
    std::size_t asked = 0;
    EXPECT_THROW(FingerprintBatch(
                     [&](PathText& path) {
                       path = paths_[asked++ % paths_.size()].native();
                       return true;
                     },
                     [&](const PathText&, const FileResult&) {
                       throw std::runtime_error("enough");
                     },
                     BatchOptions{8}),
                 std::runtime_error);
  }
}

TEST_F(BatchTest, LeavesTheCallersOpenFilesOpen) {
  const fs::path kept = dir_ / "kept";
  std::ofstream out(kept, std::ios::binary);
  Run(4);
  out << "written after the batch";
  out.close();
  EXPECT_TRUE(out);
  std::ifstream in(kept, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "written after the batch");
}

TEST(TryFileFingerprint, GivesAFailureAsAValue) {
  const FileResult missing = TryFileFingerprint("no/such/file");
  EXPECT_EQ(missing.status, FileStatus::kOpenFailed);
  EXPECT_EQ(missing.fingerprint, "");
  EXPECT_NE(FailureText(missing), "");
}

// The names before FingerprintBatch and TryFileFingerprint stay for a release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(DeprecatedNames, StillCallTheirSuccessors) {
  EXPECT_EQ(FingerprintFile("no/such/file").status, FileStatus::kOpenFailed);
  std::vector<FileStatus> statuses;
  bool asked = false;
  FingerprintFiles(
      [&](PathText& path) {
        path = fs::path("no/such/file").native();
        return !std::exchange(asked, true);
      },
      [&](const PathText&, const FileResult& result) {
        statuses.push_back(result.status);
      });
  EXPECT_EQ(statuses, std::vector{FileStatus::kOpenFailed});
}
#pragma GCC diagnostic pop

}  // namespace
}  // namespace quickfp
