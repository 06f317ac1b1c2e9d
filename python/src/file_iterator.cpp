// The iterator of quickfp.fingerprint_files; its invariants are in the
// header.
#include "file_iterator.h"

#include <pthread.h>

#include <chrono>
#include <new>
#include <optional>
#include <stdexcept>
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

// Counts the fork() calls this process is a child of, so that an iterator
// made before one knows its threads are not there (7).
std::atomic<unsigned> fork_generation{0};

unsigned ForkGeneration() {
  static const bool kCounted = [] {
    return ::pthread_atfork(nullptr, nullptr, [] {
             fork_generation.fetch_add(1, std::memory_order_relaxed);
           }) == 0;
  }();
  if (!kCounted) throw std::bad_alloc();  // pthread_atfork's only failure
  return fork_generation.load(std::memory_order_relaxed);
}

// What the children of fork() leave alone: kept, never destroyed, so that
// nothing of a thread that is not there is ever waited for.
template <typename T>
void LeaveAlone(T held) {
  static auto* left = new std::vector<T>();
  left->push_back(std::move(held));
}

}  // namespace

struct FileIterator::Shared {
  std::mutex mutex;
  std::condition_variable batch_wakes;   // B waits for input or cancel
  std::condition_variable python_wakes;  // P waits for output, a request,
                                         // or the end
  std::deque<std::vector<PathText>> input;
  std::deque<std::vector<Output>> output;
  bool input_ended = false;
  bool wants_input = false;
  bool cancelled = false;
  std::atomic<bool> cancelling{false};  // cancelled, read without the lock
  bool done = false;                    // the batch has ended
  std::exception_ptr failure;           // what stopped the batch, but a cancel
};

FileIterator::FileIterator(py::iterator source, unsigned jobs)
    : shared_(std::make_unique<Shared>()),
      source_(std::move(source)),
      fork_generation_(ForkGeneration()) {
  delivering_.reserve(kChunk);
  thread_ = std::thread([this, jobs] { RunBatch(jobs); });
}

FileIterator::~FileIterator() {
  try {
    Close();
  } catch (...) {  // nothing a destructor could report
  }
}

bool FileIterator::Forked() const {
  return fork_generation.load(std::memory_order_relaxed) != fork_generation_;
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
  const std::lock_guard lock(shared_->mutex);
  PublishLocked();
  shared_->done = true;
  shared_->failure = failure;
  shared_->python_wakes.notify_one();
}

bool FileIterator::NextPath(PathText& path) {
  Shared& shared = *shared_;
  if (taken_ == taking_.size()) {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      if (shared.cancelled) return false;
      if (!shared.input.empty()) break;
      if (shared.input_ended) return false;
      // Invariant 3: all results out, then ask, then wait.
      PublishLocked();
      shared.wants_input = true;
      shared.python_wakes.notify_one();
      shared.batch_wakes.wait(lock);
    }
    taking_ = std::move(shared.input.front());
    shared.input.pop_front();
    taken_ = 0;
  }
  path = std::move(taking_[taken_++]);
  return true;
}

void FileIterator::Deliver(const FileResult& result) {
  if (shared_->cancelling.load(std::memory_order_relaxed)) throw Cancelled{};
  delivering_.push_back({result});
  if (delivering_.size() >= kChunk) {
    const std::lock_guard lock(shared_->mutex);
    PublishLocked();
    shared_->python_wakes.notify_one();
  }
}

void FileIterator::PublishLocked() {
  if (delivering_.empty()) return;
  shared_->output.push_back(std::move(delivering_));
  delivering_ = std::vector<Output>();
  delivering_.reserve(kChunk);
}

bool FileIterator::Feed() {
  std::vector<PathText> chunk;
  chunk.reserve(kChunk);
  bool ended = false;
  bool at_once = false;
  try {
    // The source may let the GIL go, and a close() come meanwhile (6).
    while (chunk.size() < kChunk && !closed_) {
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
    // An Exception is raised again once the results of the paths before it
    // are taken; Ctrl-C, SystemExit and the like at once, as the caller
    // asked the work to stop.
    at_once = !error.matches(PyExc_Exception);
    pending_error_.emplace(std::move(error));
    ended = true;
  }
  if (ended) {
    source_ended_ = true;
    source_ = py::object();
  }
  const std::lock_guard lock(shared_->mutex);
  if (!chunk.empty()) shared_->input.push_back(std::move(chunk));
  if (ended) shared_->input_ended = true;
  shared_->wants_input = false;
  shared_->batch_wakes.notify_one();
  return !at_once;
}

py::object FileIterator::Next() {
  if (Forked()) {
    throw std::runtime_error(
        "fingerprint_files iterator made before fork(): its threads are not "
        "in this process; make a new one here");
  }
  if (busy_) {
    throw py::value_error("fingerprint_files iterator already running");
  }
  busy_ = true;
  py::object result;
  try {
    result = Step();
  } catch (...) {
    busy_ = false;
    if (closed_) Finish();
    throw;
  }
  busy_ = false;
  if (closed_) Finish();
  return result;
}

py::object FileIterator::Step() {
  Shared& shared = *shared_;
  for (;;) {
    if (closed_) throw py::stop_iteration();
    if (current_next_ < current_.size()) {
      // Invariant 2: the result belongs to the oldest path fed.
      py::object original = std::move(originals_.front());
      originals_.pop_front();
      return ResultValue(original, current_[current_next_++].result);
    }
    current_.clear();
    current_next_ = 0;
    bool feed = false;
    bool ended = false;
    {
      const std::lock_guard lock(shared.mutex);
      if (!shared.output.empty()) {
        current_ = std::move(shared.output.front());
        shared.output.pop_front();
      }
      // Invariant 4: ahead of what is taken, within bounds; at once when
      // the batch asks.
      feed = CanFeed() &&
             (shared.wants_input ||
              (shared.input.size() < 2 && originals_.size() < kMaxAhead));
      ended = current_.empty() && shared.output.empty() && shared.done;
    }
    if (feed && !Feed()) {
      closed_ = true;
      Cancel();
      break;
    }
    if (!current_.empty() || feed) continue;
    if (ended) break;
    // Nothing to take and nothing to feed: wait, without the GIL.
    const bool can_feed = CanFeed();
    bool ready = false;
    while (!ready) {
      {
        const py::gil_scoped_release release;
        std::unique_lock lock(shared.mutex);
        ready = shared.python_wakes.wait_for(lock, kSignalLook, [&] {
          return !shared.output.empty() || shared.done ||
                 (shared.wants_input && can_feed);
        });
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
  }
  if (shared.failure) {
    const std::exception_ptr failure = shared.failure;
    shared.failure = nullptr;
    std::rethrow_exception(failure);  // MemoryError, RuntimeError
  }
  if (pending_error_) {
    py::error_already_set error = std::move(*pending_error_);
    pending_error_.reset();
    throw error;
  }
  throw py::stop_iteration();
}

void FileIterator::Cancel() {
  if (Forked()) return;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->cancelled = true;
    shared_->cancelling.store(true, std::memory_order_relaxed);
  }
  shared_->batch_wakes.notify_all();
}

void FileIterator::Close() {
  closed_ = true;
  Cancel();
  // A Next() running finishes the close (6); in a child of fork() none runs,
  // whatever busy_ says, since the thread that ran it is not there.
  if (!busy_ || Forked()) Finish();
}

void FileIterator::Finish() {
  if (finished_) return;
  finished_ = true;
  if (Forked()) {
    LeaveAlone(std::move(shared_));
    LeaveAlone(std::move(thread_));
  } else if (thread_.joinable()) {
    const py::gil_scoped_release release;
    thread_.join();
  }
  originals_.clear();
  current_.clear();
  source_ = py::object();
  pending_error_.reset();
}

}  // namespace quickfp::python
