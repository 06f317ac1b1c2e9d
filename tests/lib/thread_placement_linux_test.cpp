// A thread just started, moved off its starter's CPU and then free to run
// on any CPU again.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "cpu_relax.h"
#include "thread_placement.h"

namespace quickfp {
namespace {

TEST(ThreadPlacementTest, MovesAThreadJustStartedOffThisCpuAndFreesItAgain) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one CPU to run on";
  if (QUICKFP_TESTS_WRAPPED != 0) {
    GTEST_SKIP() << "a wrapper such as valgrind runs one thread at a time, "
                    "wherever it likes";
  }
  // Linux leaves a new thread on its starter's CPU often, not always.
  int seen = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::atomic<bool> go{false};
    std::atomic<bool> placed{false};
    int cpu = -1;
    cpu_set_t free_on;
    CPU_ZERO(&free_on);
    std::thread thread([&] {
      while (!go.load(std::memory_order_acquire)) CpuRelax();
      cpu = ::sched_getcpu();
      ::pthread_getaffinity_np(::pthread_self(), sizeof free_on, &free_on);
      placed.store(true, std::memory_order_release);
    });
    const int here = ::sched_getcpu();
    MoveOffThisCpu(thread.native_handle());
    go.store(true, std::memory_order_release);
    // Busy here until the thread looked where it runs: a CPU left idle
    // could take it back.
    while (!placed.load(std::memory_order_acquire)) CpuRelax();
    const bool stayed = ::sched_getcpu() == here;
    thread.join();
    EXPECT_TRUE(CPU_EQUAL(&free_on, &allowed)) << "attempt " << attempt;
    if (!stayed) continue;  // this thread moved: no telling
    ++seen;
    EXPECT_NE(cpu, here) << "attempt " << attempt;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace quickfp
