// A tree walk on a thread of its own, some way ahead of the one that takes
// its names.
#include <quickfp/walk.h>

#include <algorithm>

#include "thread_placement.h"
#include "tree_walk.h"

namespace quickfp {

namespace {

// Names handed over at once: one lock for many names.
constexpr std::size_t kChunkSize = 256;
// Chunks that may wait for the caller.
constexpr std::size_t kChunksAhead = 16;

}  // namespace

unsigned WalkAhead::ThreadsAmong(unsigned jobs) {
  if (jobs <= 1) return 0;
  // One job is always left to the batch: the caller's thread.
  return std::min(jobs - 1, 1 + TreeWalk::HelpersFor(jobs));
}

WalkAhead::Walker WalkAhead::TreeAt(NativeString root, const WalkRules* rules,
                                    unsigned helpers) {
  return [root = std::move(root), rules,
          helpers](const std::function<bool(WalkItem&)>& add) {
    bool stopped = false;
    WalkItem item;
    TreeWalk walk(
        root,
        [&](NativeStringView directory, std::error_code error) {
          WalkItem failed{{NativeString(directory), {}, 0}, error};
          stopped = stopped || !add(failed);
        },
        rules, helpers);
    while (!stopped && walk.Next(item.file)) {
      if (!add(item)) return;
    }
  };
}

WalkAhead::WalkAhead(Walker walker)
    : thread_([this, walker = std::move(walker)] { Walk(walker); }) {
  MoveOffThisCpu(thread_.native_handle());
}

WalkAhead::~WalkAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WalkAhead::Walk(const Walker& walker) {
  const auto fail = [this] {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::current_exception();
  };
  Chunk chunk;
  bool stopped = false;
  try {
    chunk.reserve(kChunkSize);
    walker([&](WalkItem& item) {
      chunk.push_back(item);
      if (chunk.size() < kChunkSize) return true;
      stopped = !Hand(chunk);
      chunk.reserve(kChunkSize);
      return !stopped;
    });
  } catch (...) {
    fail();
  }
  // The names walked before the end, or before what stopped the walk.
  try {
    if (!stopped && !chunk.empty()) Hand(chunk);
  } catch (...) {
    fail();
  }
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

bool WalkAhead::Hand(Chunk& chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stopped_ || ready_.size() < kChunksAhead; });
  if (stopped_) return false;
  ready_.push_back(std::move(chunk));
  lock.unlock();
  changed_.notify_all();
  chunk = Chunk();
  return true;
}

bool WalkAhead::Next(FileRequest& file, std::error_code& failure) {
  if (next_ == current_.size()) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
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
  WalkItem& item = current_[next_++];
  file = std::move(item.file);
  failure = item.failure;
  return true;
}

}  // namespace quickfp
