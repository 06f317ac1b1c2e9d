// A tree walk on a thread of its own, some way ahead of the one that takes
// its names.
#include "walk_ahead.h"

#include "tree_walk.h"

namespace quickfp {

namespace {

// Names handed over at once: one lock for many names.
constexpr std::size_t kChunkSize = 256;
// Chunks that may wait for the caller.
constexpr std::size_t kChunksAhead = 16;

}  // namespace

WalkAhead::WalkAhead(NativeString root, const WalkRules* rules)
    : thread_([this, root = std::move(root), rules] { Walk(root, rules); }) {}

// Sets the flag under the mutex, so that Hand() cannot test it and then miss the wake-up, which
// would leave join() waiting forever.
WalkAhead::~WalkAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WalkAhead::Walk(const NativeString& root, const WalkRules* rules) {
  try {
    Chunk chunk;
    chunk.reserve(kChunkSize);
    TreeWalk walk(
        root,
        [&](NativeStringView directory, std::error_code error) {
          // An unreadable directory joins the same chunk as the names, which keeps the walk's
          // order.
          chunk.push_back({NativeString(directory), error});
        },
        rules);
    NativeString file;
    while (walk.Next(file)) {
      chunk.push_back({file, {}});
      if (chunk.size() >= kChunkSize && !Hand(chunk)) return;
    }
    // The last, partly filled chunk has to be queued before `finished_` is set, as Next() ends on
    // an empty queue once that is true.
    if (!chunk.empty() && !Hand(chunk)) return;
  } catch (...) {
    const std::lock_guard lock(mutex_);
    // An exception that left the thread's function would end the process, so it is kept for Next()
    // to rethrow.
    failure_ = std::current_exception();
  }
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool WalkAhead::Hand(Chunk& chunk) {
  std::unique_lock lock(mutex_);
  // With 16 chunks of 256 queued, the walk sleeps until Next() takes one.
  changed_.wait(lock, [&] { return stopped_ || ready_.size() < kChunksAhead; });
  if (stopped_) return false;
  ready_.push_back(std::move(chunk));
  lock.unlock();
  changed_.notify_all();
  chunk = Chunk();
  chunk.reserve(kChunkSize);
  return true;
}

bool WalkAhead::Next(NativeString& name, std::error_code& failure) {
  // Only the caller's thread touches `current_` and `next_`, so the lock is needed just once a
  // chunk.
  if (next_ == current_.size()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    // Queued chunks go out before a failure or the end is reported.
    if (ready_.empty()) {
      if (failure_) std::rethrow_exception(failure_);
      return false;
    }
    current_ = std::move(ready_.front());
    ready_.pop_front();
    next_ = 0;
    lock.unlock();
    changed_.notify_all();
  }
  Item& item = current_[next_++];
  name = std::move(item.name);
  failure = item.failure;
  return true;
}

}  // namespace quickfp
