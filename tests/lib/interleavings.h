// A small model check: a few threads of real code run under every
// interleaving of their atomic steps, one step at a time, to find an
// interleaving that leaves a thread asleep with no one left to wake it.
#ifndef QUICKFP_TESTS_LIB_INTERLEAVINGS_H_
#define QUICKFP_TESTS_LIB_INTERLEAVINGS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quickfp::testing_support {

/// Marks one step of a thread under ExploreInterleavings: the thread waits
/// here until the explorer lets it go. Does nothing on any other thread.
void InterleavingPoint();

/// The atomics and the wait on a word for code under ExploreInterleavings
/// (the `Sync` of wake_protocol.h): each operation is one step, and every
/// step sequentially consistent, whatever order it names.
struct ModelSync {
  // The names are std::atomic's, which the protocol calls.
  // NOLINTBEGIN(readability-identifier-naming)
  template <typename T>
  class Atomic {
   public:
    explicit Atomic(T value) : value_(value) {}
    T load(std::memory_order /*order*/ = std::memory_order_seq_cst) const {
      InterleavingPoint();
      return value_.load();
    }
    void store(T value,
               std::memory_order /*order*/ = std::memory_order_seq_cst) {
      InterleavingPoint();
      value_.store(value);
    }
    T fetch_add(T value,
                std::memory_order /*order*/ = std::memory_order_seq_cst) {
      InterleavingPoint();
      return value_.fetch_add(value);
    }
    T fetch_sub(T value,
                std::memory_order /*order*/ = std::memory_order_seq_cst) {
      InterleavingPoint();
      return value_.fetch_sub(value);
    }
    T fetch_or(T value,
               std::memory_order /*order*/ = std::memory_order_seq_cst) {
      InterleavingPoint();
      return value_.fetch_or(value);
    }
    /// The value with no step, for the wait's own check.
    [[nodiscard]] T Peek() const { return value_.load(); }

   private:
    std::atomic<T> value_;
  };
  // NOLINTEND(readability-identifier-naming)

  /// One step: sleeps, unless `word` no longer holds `seen`, until a Wake
  /// on it. Never returns for no reason, so that no lost wake hides.
  static void Wait(Atomic<std::uint32_t>& word, std::uint32_t seen);
  /// One step: makes up to `count` threads asleep on `word` runnable.
  static void Wake(Atomic<std::uint32_t>& word, unsigned count);
};

/// The threads of one run, made afresh with their shared state for each
/// interleaving.
using ThreadBodies = std::vector<std::function<void()>>;

/// What the exploration found.
struct Exploration {
  std::size_t interleavings = 0;  ///< runs made
  bool complete = false;          ///< every interleaving was run
  /// How the first run that left a thread asleep for ever went (the threads
  /// in the order they took steps); "" when none did.
  std::string stuck;
};

/// Runs the threads that `make` gives under each interleaving of their
/// steps, up to `limit` runs, and stops at the first that leaves a thread
/// asleep when no other can run.
Exploration ExploreInterleavings(const std::function<ThreadBodies()>& make,
                                 std::size_t limit = 200000);

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_LIB_INTERLEAVINGS_H_
