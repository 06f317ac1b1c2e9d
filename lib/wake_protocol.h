// How the threads of a batch sleep and wake one another: workers for work
// that comes, the caller for a file that finishes. Written once over the
// atomics and the wait on a word (`Sync`), so that a test runs the same code
// under every interleaving of its steps.
//
// The rule both halves rely on, each step sequentially consistent: a sleeper
// reads the word it will sleep on before it checks its condition, and a waker
// makes the condition true before it changes the word, then wakes whoever
// sleeps. So a sleeper that saw the condition false read the word before the
// waker changed it: its wait returns at once (the word moved on) or sleeps
// until the wake that follows the change. Checking the condition first and
// reading the word after loses a wake: the waker's change can fall between
// the two, and the sleeper then waits on the word's new value for ever.
#ifndef QUICKFP_WAKE_PROTOCOL_H_
#define QUICKFP_WAKE_PROTOCOL_H_

#include <atomic>
#include <cstdint>

#include "wait_word.h"

namespace quickfp {

/// The OS's atomics and its wait on a word, as the batch runs on them.
struct OsSync {
  template <typename T>
  using Atomic = std::atomic<T>;
  static void Wait(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    WaitWhileEqual(word, seen);
  }
  static void Wake(std::atomic<std::uint32_t>& word, unsigned count) {
    WakeWaiters(word, count);
  }
};

/// The count of slots published to the workers, and the workers' sleep
/// until it grows or the batch stops.
template <typename Sync>
class Publication {
 public:
  /// Set in the count once the batch stops.
  static constexpr std::uint64_t kStopped = std::uint64_t{1} << 63;

  /// The count, kStopped set once stopped.
  [[nodiscard]] std::uint64_t Load() const {
    return count_.load(std::memory_order_acquire);
  }

  /// Publishes every slot before `count` and wakes up to `wake` sleepers.
  void Publish(std::uint64_t count, unsigned wake) {
    count_.store(count, std::memory_order_seq_cst);
    Ring(wake);
  }

  /// Sets kStopped and wakes every sleeper.
  void Stop() {
    count_.fetch_or(kStopped, std::memory_order_seq_cst);
    Ring(~0U);
  }

  /// Wakes up to `count` sleepers; no system call when none sleeps.
  void Ring(unsigned count) {
    rung_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
      Sync::Wake(rung_, count);
    }
  }

  /// Sleeps unless the count is no longer `seen` (it may also return for no
  /// reason): a worker that found no work at `seen`.
  void SleepUnlessChanged(std::uint64_t seen) {
    // Counted first, so that a publisher after the check below sees a
    // sleeper; the bell read before the check, as the rule above says.
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    const std::uint32_t bell = rung_.load(std::memory_order_seq_cst);
    if (count_.load(std::memory_order_seq_cst) == seen) Sync::Wait(rung_, bell);
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
  }

 private:
  typename Sync::template Atomic<std::uint64_t> count_{0};
  // Changes whenever work comes; the sleepers sleep on it.
  typename Sync::template Atomic<std::uint32_t> rung_{0};
  typename Sync::template Atomic<std::uint32_t> sleepers_{0};
};

/// The caller's sleep until one chosen slot is done, woken by the worker
/// that does it: one wake a wait, however many slots finish meanwhile.
template <typename Sync>
class CompletionWake {
 public:
  /// Returns once `is_done()`, which turns true after Completed(sequence).
  template <typename IsDone>
  void Await(std::uint64_t sequence, const IsDone& is_done) {
    awaited_.store(sequence, std::memory_order_seq_cst);
    for (;;) {
      const std::uint32_t seen = rung_.load(std::memory_order_seq_cst);
      if (is_done()) break;
      Sync::Wait(rung_, seen);
    }
    // A worker that still sees the old number only wakes no one.
    awaited_.store(kNothingAwaited, std::memory_order_relaxed);
  }

  /// Called by the worker that made `sequence` done, after it did.
  void Completed(std::uint64_t sequence) {
    if (awaited_.load(std::memory_order_seq_cst) == sequence) {
      rung_.fetch_add(1, std::memory_order_seq_cst);
      Sync::Wake(rung_, 1);
    }
  }

 private:
  static constexpr std::uint64_t kNothingAwaited = ~std::uint64_t{0};
  typename Sync::template Atomic<std::uint64_t> awaited_{kNothingAwaited};
  typename Sync::template Atomic<std::uint32_t> rung_{0};
};

}  // namespace quickfp

#endif  // QUICKFP_WAKE_PROTOCOL_H_
