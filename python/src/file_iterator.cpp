// The iterator of quickfp.fingerprint_files; its invariants are in the
// header.
#include "file_iterator.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "python_paths.h"

namespace quickfp::python {

namespace {

// Paths and results cross between the threads this many at once.
constexpr std::size_t kChunk = 512;
// Paths fed beyond those yielded, unless the batch asks for more.
constexpr std::size_t kMaxAhead = 16384;
// How often a waiting Python thread looks for a signal (Ctrl-C).
constexpr auto kSignalLook = std::chrono::milliseconds(100);

struct Cancelled {};

}  // namespace

FileIterator::FileIterator(py::iterator source, unsigned jobs)
    : source_(std::move(source)) {
  delivering_.reserve(kChunk);
  thread_ = std::thread([this, jobs] { RunBatch(jobs); });
}

FileIterator::~FileIterator() {
  try {
    Close();
  } catch (...) {  // nothing a destructor could report
  }
}

void FileIterator::RunBatch(unsigned jobs) {
  std::exception_ptr failure;
  try {
    FingerprintBatch(
        [this](PathText& path) { return NextPath(path); },
        [this](const PathText&, const FileResult& result) { Deliver(result); },
        BatchOptions{jobs});
  } catch (const Cancelled&) {
  } catch (...) {
    failure = std::current_exception();
  }
  const std::lock_guard lock(mutex_);
  PublishLocked();
  finished_ = true;
  failure_ = failure;
  python_wakes_.notify_one();
}

bool FileIterator::NextPath(PathText& path) {
  if (taken_ == taking_.size()) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (cancelled_) return false;
      if (!input_.empty()) break;
      if (input_ended_) return false;
      // Invariant 3: all results out, then ask, then wait.
      PublishLocked();
      wants_input_ = true;
      python_wakes_.notify_one();
      batch_wakes_.wait(lock);
    }
    taking_ = std::move(input_.front());
    input_.pop_front();
    taken_ = 0;
  }
  path = std::move(taking_[taken_++]);
  return true;
}

void FileIterator::Deliver(const FileResult& result) {
  if (cancelling_.load(std::memory_order_relaxed)) throw Cancelled{};
  delivering_.push_back({result});
  if (delivering_.size() >= kChunk) {
    const std::lock_guard lock(mutex_);
    PublishLocked();
    python_wakes_.notify_one();
  }
}

void FileIterator::PublishLocked() {
  if (delivering_.empty()) return;
  output_.push_back(std::move(delivering_));
  delivering_ = std::vector<Output>();
  delivering_.reserve(kChunk);
}

void FileIterator::Feed() {
  std::vector<PathText> chunk;
  chunk.reserve(kChunk);
  bool ended = false;
  try {
    while (chunk.size() < kChunk) {
      py::object item =
          py::reinterpret_steal<py::object>(PyIter_Next(source_.ptr()));
      if (!item) {
        if (PyErr_Occurred() != nullptr) throw py::error_already_set();
        ended = true;
        break;
      }
      PathText text;
      AssignPathText(text, item);
      chunk.push_back(std::move(text));
      originals_.push_back(std::move(item));
    }
  } catch (py::error_already_set& error) {
    // Raised again once the results of the paths before it are taken.
    pending_error_.emplace(std::move(error));
    ended = true;
  }
  if (ended) {
    source_ended_ = true;
    source_ = py::object();
  }
  const std::lock_guard lock(mutex_);
  if (!chunk.empty()) input_.push_back(std::move(chunk));
  if (ended) input_ended_ = true;
  wants_input_ = false;
  batch_wakes_.notify_one();
}

py::object FileIterator::Next() {
  if (busy_) {
    throw py::value_error("fingerprint_files iterator already running");
  }
  busy_ = true;
  struct NotBusy {
    bool& busy;
    ~NotBusy() { busy = false; }
  } not_busy{busy_};
  for (;;) {
    if (current_next_ < current_.size()) {
      // Invariant 2: the result belongs to the oldest path fed.
      py::object original = std::move(originals_.front());
      originals_.pop_front();
      return ResultValue(original, current_[current_next_++].result);
    }
    current_.clear();
    current_next_ = 0;
    if (closed_) throw py::stop_iteration();
    bool feed = false;
    bool ended = false;
    {
      const std::lock_guard lock(mutex_);
      if (!output_.empty()) {
        current_ = std::move(output_.front());
        output_.pop_front();
      }
      // Invariant 4: ahead of what is taken, within bounds; at once when
      // the batch asks.
      feed = CanFeed() && (wants_input_ || (input_.size() < 2 &&
                                            originals_.size() < kMaxAhead));
      ended = current_.empty() && output_.empty() && finished_;
    }
    if (feed) Feed();
    if (!current_.empty() || feed) continue;
    if (ended) break;
    // Nothing to take and nothing to feed: wait, without the GIL.
    const bool can_feed = CanFeed();
    bool ready = false;
    while (!ready) {
      {
        const py::gil_scoped_release release;
        std::unique_lock lock(mutex_);
        ready = python_wakes_.wait_for(lock, kSignalLook, [&] {
          return !output_.empty() || finished_ || (wants_input_ && can_feed);
        });
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }
  if (failure_) {
    const std::exception_ptr failure = failure_;
    failure_ = nullptr;
    std::rethrow_exception(failure);  // MemoryError, RuntimeError
  }
  if (pending_error_) {
    py::error_already_set error = std::move(*pending_error_);
    pending_error_.reset();
    throw error;
  }
  throw py::stop_iteration();
}

void FileIterator::Close() {
  if (closed_) return;
  closed_ = true;
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    cancelling_.store(true, std::memory_order_relaxed);
  }
  batch_wakes_.notify_all();
  if (thread_.joinable()) {
    const py::gil_scoped_release release;
    thread_.join();
  }
  originals_.clear();
  current_.clear();
  source_ = py::object();
  pending_error_.reset();
}

}  // namespace quickfp::python
