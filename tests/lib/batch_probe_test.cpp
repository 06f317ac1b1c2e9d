// The batch in a process of its own (batch_probe): files read through the
// ring, whole or from an offset, at limits of open files; a thread that
// cannot start; memory that runs out at each allocation in turn; and peak
// memory at 1024 jobs. Each run has a deadline: a hang fails.
#include <gtest/gtest.h>
#include <quickfp/batch.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_fixture_posix.h"
#include "spawn_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::DropFromPageCache;
using testing_support::PositionBytes;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::ScratchDirectory;

constexpr bool kInstrumented = QUICKFP_TESTS_INSTRUMENTED != 0;

bool HaveStrace() { return std::system("command -v strace >/dev/null") == 0; }

RunResult Probe(const std::vector<std::string>& args, RunOptions options = {}) {
  if (options.program.empty()) options.program = QUICKFP_BATCH_PROBE;
  options.wrapped = false;
  // Natively, even where this test runs under valgrind, whose allocator's
  // preload the child would inherit.
  options.env.emplace_back("LD_PRELOAD=");
  return RunQuickfp(args, options);
}

// The probe's line for one path, from the library's one-file fingerprint.
std::string Line(const fs::path& path) {
  const FileResult result = TryFileFingerprint(path);
  switch (result.status) {
    case FileStatus::kOk:
      return "ok " + result.fingerprint + " " + std::to_string(result.size) +
             " " + path.string() + "\n";
    case FileStatus::kOpenFailed:
      return "open " + std::to_string(result.error) + " " + path.string() +
             "\n";
    case FileStatus::kReadFailed:
      return "read " + std::to_string(result.error) + " " + path.string() +
             "\n";
    case FileStatus::kShortFile:
      break;
  }
  return "short 0 " + path.string() + "\n";
}

class BatchProbeTest : public testing::Test {
 protected:
  // On the build's disk, where pages can leave the page cache.
  ScratchDirectory dir_{fs::current_path()};
  std::vector<std::string> paths_;
  std::string expected_;  // the probe's lines for paths_

  // `count` files of sizes about a page and the window, bytes that depend
  // on their offset, and names that fail between them.
  void MakeFiles(int count) {
    const std::size_t sizes[] = {0,     1,     4096,  8191,  8193,
                                 20000, 32764, 32765, 32766, 50000};
    for (int i = 0; i < count; ++i) {
      fs::path path;
      if (i % 25 == 11) {
        path = dir_.Path() / ("missing-" + std::to_string(i));
      } else if (i % 25 == 12) {
        path = dir_.Path();
      } else {
        path = dir_.File(std::to_string(i),
                         PositionBytes(sizes[i % std::size(sizes)],
                                       static_cast<unsigned>(i)));
      }
      paths_.push_back(path);
      expected_ += Line(path);
    }
  }

  // Puts a third of the files out of the page cache whole, a third from
  // their third page on; the rest stay.
  void MakeColdAndPartlyCached() {
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      if (!fs::is_regular_file(paths_[i]) || i % 3 == 2) continue;
      const auto pages = static_cast<off_t>(fs::file_size(paths_[i]) / 4096);
      ASSERT_TRUE(DropFromPageCache(
          paths_[i], i % 3 == 0 ? 0 : std::min<off_t>(pages, 2) * 4096))
          << "this file system keeps every page in the cache";
    }
  }

  std::vector<std::string> With(std::vector<std::string> args) const {
    args.insert(args.end(), paths_.begin(), paths_.end());
    return args;
  }
};

TEST_F(BatchProbeTest, ReadsColdAndPartlyCachedFilesThroughTheRing) {
  MakeFiles(120);
  for (const char* jobs : {"1", "2", "4"}) {
    SCOPED_TRACE(jobs);
    MakeColdAndPartlyCached();
    if (!HaveStrace() || kInstrumented) {
      const RunResult result = Probe(With({"--jobs", jobs}));
      EXPECT_EQ(result.out, expected_);
      EXPECT_EQ(result.status, 0);
      continue;
    }
    const std::string trace = (dir_.Path() / "trace").string();
    RunOptions options;
    options.program = "strace";
    const RunResult result =
        Probe(With({"-f", "-qq", "-e", "trace=io_uring_enter", "-o", trace,
                    QUICKFP_BATCH_PROBE, "--jobs", jobs}),
              options);
    EXPECT_EQ(result.out, expected_);
    EXPECT_EQ(result.status, 0);
    std::ifstream in(trace);
    const std::string calls{std::istreambuf_iterator<char>(in), {}};
    // Built without liburing, every read is a plain one.
    EXPECT_EQ(calls.find("io_uring_enter(") != std::string::npos,
              QUICKFP_TESTS_RING != 0)
        << calls.substr(0, 2000);
  }
}

TEST_F(BatchProbeTest, LeavesTheRestOfTheProcessItsDescriptors) {
  // 40 descriptors, 23 of them the process's own: too few for a ring of
  // reads beside them, so the reads take one at a time.
  MakeFiles(80);
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    MakeColdAndPartlyCached();
    const RunResult result =
        Probe(With({"--nofile", "40", "--hold", "20", "--jobs", jobs}));
    EXPECT_EQ(result.out, expected_);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(BatchProbeTest, StopsWhenAThreadCannotStart) {
  if (!HaveStrace() || kInstrumented) {
    GTEST_SKIP() << "needs strace, uninstrumented";
  }
  MakeFiles(40);
  for (const char* when : {"1", "2", "3"}) {
    SCOPED_TRACE(when);
    RunOptions options;
    options.program = "strace";
    const RunResult result =
        Probe(With({"-qq", "-o", "/dev/null", "-e", "trace=clone3", "-e",
                    std::string("inject=clone3:error=EAGAIN:when=") + when,
                    QUICKFP_BATCH_PROBE, "--jobs", "4"}),
              options);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "batch_probe: Resource temporarily unavailable\n");
    EXPECT_EQ(result.status, 4);
  }
}

TEST_F(BatchProbeTest, CarriesMemoryThatRunsOutToTheCallerInOrder) {
  // Every allocation from the N-th on fails, for each N in turn: each run
  // ends, with the lines before the failure whole and right.
  MakeFiles(30);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    int ran_out = 0;
    bool completed = false;
    for (int from = 1; from < 2000 && !completed; ++from) {
      SCOPED_TRACE(from);
      RunOptions options;
      options.program = QUICKFP_FAILING_BATCH_PROBE;
      options.env = {"QUICKFP_FAIL_ALLOCATIONS_FROM=" + std::to_string(from)};
      const RunResult result = Probe(With({"--jobs", jobs}), options);
      ASSERT_TRUE(result.status == 0 || result.status == 3)
          << "status " << result.status << " signal " << result.signal << "\n"
          << result.err;
      ASSERT_TRUE(expected_.starts_with(result.out)) << result.out;
      if (result.status == 0) {
        EXPECT_EQ(result.out, expected_);
        completed = true;
      } else {
        EXPECT_EQ(result.err, "batch_probe: std::bad_alloc\n");
        ++ran_out;
      }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(ran_out, 30);
  }
}

TEST_F(BatchProbeTest, StaysWithinABoundOfMemoryAt1024Jobs) {
  if (kInstrumented) GTEST_SKIP() << "sanitizers take memory of their own";
  MakeFiles(3000);
  const RunResult result = Probe(With({"--rss", "--jobs", "1024"}));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected_);
  ASSERT_TRUE(result.err.starts_with("rss ")) << result.err;
  long kib = 0;
  std::from_chars(result.err.data() + 4, result.err.data() + result.err.size(),
                  kib);
  // A stack, a ring, a reader and a window (32 KiB) a thread that gets
  // work: about 80 KiB each when all 1024 do (when the output is read
  // slowly), far less when the files run out first.
  EXPECT_LT(kib, 96 * 1024);
}

}  // namespace
}  // namespace quickfp
