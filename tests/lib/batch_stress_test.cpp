// The batch under stress: thousands of small batches with random job counts,
// random paths and random stops, each result checked, every batch bounded in
// time.
#include <gtest/gtest.h>
#include <quickfp/batch.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "file_fixture_posix.h"

namespace quickfp {
namespace {

using testing_support::PositionBytes;
using testing_support::ScratchDirectory;

// Ends the process with a message if it is still alive at its deadline: a
// batch that hangs fails the test, in bounded time, without a debugger.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!over_.wait_for(lock, limit, [this] { return done_; })) {
            std::fputs("the stress run hangs: a batch never ended\n", stderr);
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    over_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable over_;
  bool done_ = false;
  std::thread thread_;
};

// Fewer rounds, and a later deadline, where each takes longer (a sanitizer,
// valgrind).
constexpr int kRounds = QUICKFP_TESTS_SLOW != 0 ? 500 : 2000;
constexpr std::chrono::seconds kDeadline(QUICKFP_TESTS_SLOW != 0 ? 240 : 50);

struct Expected {
  PathText path;
  FileResult result;
};

TEST(BatchStress, ThousandsOfRandomBatchesGiveEveryResultInOrder) {
  const ScratchDirectory dir(std::filesystem::temp_directory_path());
  // Files of sizes about the window and a page, missing names, a folder.
  std::vector<Expected> pool;
  const std::size_t sizes[] = {0,    1,     9,     10,    4095,
                               4096, 32764, 32765, 32766, 40000};
  for (unsigned i = 0; i < 40; ++i) {
    const std::filesystem::path path = dir.File(
        std::to_string(i), PositionBytes(sizes[i % std::size(sizes)] + i, i));
    pool.push_back({path.native(), TryFileFingerprint(path)});
  }
  pool.push_back({(dir.Path() / "missing").native(), {}});
  pool.push_back({dir.Path().native(), {}});
  for (std::size_t i = pool.size() - 2; i < pool.size(); ++i) {
    pool[i].result = TryFileFingerprint(pool[i].path);
  }

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  const Watchdog watchdog(kDeadline);
  for (int round = 0; round < kRounds; ++round) {
    // Most batches small; one in ten longer than the ring of one or two
    // jobs, so that the ring fills and wraps.
    const unsigned jobs = std::uniform_int_distribution<unsigned>(1, 6)(random);
    const std::size_t count =
        round % 10 == 0
            ? std::uniform_int_distribution<std::size_t>(260, 700)(random)
            : std::uniform_int_distribution<std::size_t>(0, 40)(random);
    // One batch in eight stops from its sink.
    const std::size_t stop_after =
        round % 8 == 3
            ? std::uniform_int_distribution<std::size_t>(0, count)(random)
            : count + 1;
    std::vector<std::size_t> picks(count);
    for (std::size_t& pick : picks) {
      pick = std::uniform_int_distribution<std::size_t>(
          0, pool.size() - 1)(random);
    }
    std::size_t asked = 0;
    std::size_t handed = 0;
    bool stopped = false;
    try {
      FingerprintBatch(
          [&](PathText& path) {
            if (asked == count) return false;
            path = pool[picks[asked++]].path;
            return true;
          },
          [&](const PathText& path, const FileResult& result) {
            if (handed == stop_after) throw std::runtime_error("stop");
            const Expected& expected = pool[picks[handed++]];
            ASSERT_EQ(path, expected.path) << "round " << round;
            ASSERT_EQ(result.status, expected.result.status) << path;
            ASSERT_EQ(result.fingerprint, expected.result.fingerprint) << path;
            ASSERT_EQ(result.size, expected.result.size) << path;
          },
          BatchOptions{jobs});
    } catch (const std::runtime_error&) {
      stopped = true;
    }
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(stopped, stop_after < count) << "round " << round;
    ASSERT_EQ(handed, std::min(count, stop_after)) << "round " << round;
  }
}

}  // namespace
}  // namespace quickfp
