// Fingerprints of many files in one run, in many threads, in order.
#include <quickfp/batch.h>
#include <quickfp/fingerprint.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "cpu_relax.h"
#include "file_reader.h"
#include "file_request.h"
#include "file_table.h"
#include "file_window.h"
#include "system_info.h"
#include "wait_word.h"

namespace quickfp {

namespace {

// Files in flight per worker: enough that no worker waits for the caller,
// few enough that memory stays flat.
constexpr std::size_t kSlotsPerJob = 256;
// Paths handed to the workers at once, and files a worker takes at once.
constexpr std::size_t kPublishBatch = 64;
constexpr std::size_t kClaimBatch = 16;
// When the caller must wait, it waits for this many files at once: one wake
// for them all, where a wake for each costs more than the file.
constexpr std::uint64_t kAwaitBatch = 16;
// Set in the published count once the batch stops.
constexpr std::uint64_t kStopped = std::uint64_t{1} << 63;
constexpr std::uint64_t kNothingAwaited = ~std::uint64_t{0};
// The caller's spin before it sleeps: a file takes microseconds, but a spin
// on a loaded machine takes a CPU from someone with work.
constexpr int kCallerSpins = 64;
constexpr int kWorkerSpins = 256;

FileResult Result(const FinishedRead& finished) {
  FileResult result;
  result.status = finished.read.status;
  result.error = finished.read.error;
  if (result.status == FileStatus::kOk) {
    result.size = finished.read.size;
    result.fingerprint = FingerprintText(SumWindow(finished.window));
  }
  return result;
}

struct Slot {
  FileRequest request;
  FileResult result;
  std::exception_ptr failure;  // memory that ran out on the way
  std::atomic<bool> done{false};
};

// A ring of slots: the caller fills them in order, workers claim them in
// order, and the caller hands them on in order once done.
class Batch {
 public:
  explicit Batch(unsigned workers)
      : slots_(workers * kSlotsPerJob), workers_(workers) {}

  Slot& At(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }
  std::size_t Capacity() const { return slots_.size(); }

  // Lets the workers take every slot before `filled`.
  void Publish(std::uint64_t filled, std::size_t added) {
    published_.store(filled, std::memory_order_seq_cst);
    // As many as there are claims, so that none waits for a chain of wakes.
    WakeWorkers(static_cast<unsigned>((added + kClaimBatch - 1) / kClaimBatch));
  }

  // Sends the workers home once they have done the slots they took.
  void Stop() {
    published_.fetch_or(kStopped, std::memory_order_seq_cst);
    WakeWorkers(~0u);
  }

  // Waits until the slot `sequence` is done. Its worker wakes the caller for
  // that slot alone, so a wait costs one wake however many files finish
  // before it.
  void AwaitDone(std::uint64_t sequence) {
    const Slot& slot = At(sequence);
    for (int spin = 0; spin < kCallerSpins; ++spin) {
      if (slot.done.load(std::memory_order_acquire)) return;
      CpuRelax();
    }
    awaited_.store(sequence, std::memory_order_seq_cst);
    for (;;) {
      const std::uint32_t seen = awaited_done_.load(std::memory_order_seq_cst);
      if (slot.done.load(std::memory_order_seq_cst)) break;
      WaitWhileEqual(awaited_done_, seen);
    }
    awaited_.store(kNothingAwaited, std::memory_order_relaxed);
  }

  void Work() {
    // Each of many threads opening and closing files through one table
    // spends a third of its time queued on the table's lock.
    UseOwnFileTable();
    const std::unique_ptr<FileReader> reader = FileReader::Create(workers_);
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    for (;;) {
      // Keep the reader full, but hand on a file the moment it is done; wait
      // for work only when there is none in hand.
      while (reader->HasRoom() && !reader->HasFinished()) {
        if (begin == end && !Claim(begin, end, !reader->Busy())) break;
        reader->Start(At(begin).request, begin);
        ++begin;
      }
      if (!reader->Busy()) return;  // stopped, with nothing in hand
      reader->Finish([&](const FinishedRead& finished) {
        Slot& slot = At(finished.tag);
        try {
          slot.result = Result(finished);
          slot.failure = nullptr;
        } catch (...) {
          slot.failure = std::current_exception();
        }
        slot.done.store(true, std::memory_order_seq_cst);
        if (awaited_.load(std::memory_order_seq_cst) == finished.tag) {
          awaited_done_.fetch_add(1, std::memory_order_seq_cst);
          WakeWaiters(awaited_done_, 1);
        }
      });
    }
  }

 private:
  // Takes the next few published slots, [begin, end): false when there are
  // none, after waiting for some with `wait`, and once the batch stopped.
  bool Claim(std::uint64_t& begin, std::uint64_t& end, bool wait) {
    std::uint64_t first = claimed_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t published =
          published_.load(std::memory_order_acquire);
      if ((published & kStopped) != 0) return false;
      if (first < published) {
        const std::uint64_t last =
            std::min<std::uint64_t>(first + kClaimBatch, published);
        if (claimed_.compare_exchange_weak(first, last,
                                           std::memory_order_relaxed)) {
          if (last < published) WakeWorkers(1);
          begin = first;
          end = last;
          return true;
        }
        continue;  // another worker took them: `first` is fresh
      }
      if (!wait) return false;
      // The next publish is often microseconds away: a short look first
      // spares the caller a wake.
      bool published_more = false;
      for (int spin = 0; spin < kWorkerSpins && !published_more; ++spin) {
        CpuRelax();
        published_more =
            published_.load(std::memory_order_acquire) != published;
      }
      if (published_more) {
        first = claimed_.load(std::memory_order_relaxed);
        continue;
      }
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      const std::uint32_t seen = work_rung_.load(std::memory_order_seq_cst);
      if (published_.load(std::memory_order_seq_cst) == published) {
        WaitWhileEqual(work_rung_, seen);
      }
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
      first = claimed_.load(std::memory_order_relaxed);
    }
  }

  // Wakes up to `count` sleeping workers; no system call when none sleeps.
  void WakeWorkers(unsigned count) {
    work_rung_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) != 0) {
      WakeWaiters(work_rung_, count);
    }
  }

  std::vector<Slot> slots_;
  unsigned workers_;
  std::atomic<std::uint64_t> published_{0};
  std::atomic<std::uint64_t> claimed_{0};
  // Workers sleep on `work_rung_`, which changes whenever work comes.
  std::atomic<std::uint32_t> work_rung_{0};
  std::atomic<std::uint32_t> sleepers_{0};
  // The caller sleeps for the slot `awaited_` on `awaited_done_`.
  std::atomic<std::uint64_t> awaited_{kNothingAwaited};
  std::atomic<std::uint32_t> awaited_done_{0};
};

// One job: the caller's own thread does the work, with no hand-off between
// threads, and still keeps the reader's files in flight.
void FingerprintOnCaller(
    const std::function<bool(FileRequest& next)>& next,
    const std::function<void(const FileRequest& request,
                             const FileResult& result)>& done) {
  const std::unique_ptr<FileReader> reader = FileReader::Create(1);
  std::vector<Slot> slots(kSlotsPerJob);
  const auto at = [&](std::uint64_t sequence) -> Slot& {
    return slots[sequence % slots.size()];
  };
  std::uint64_t filled = 0;
  std::uint64_t delivered = 0;
  bool exhausted = false;
  while (!exhausted || delivered < filled) {
    // As many files as the reader takes, then their sums and lines: each
    // phase's code stays in cache across the run (6 % faster on 1 KB files).
    // Workers hand on each file at once instead, to keep the caller fed.
    while (!exhausted && reader->HasRoom() &&
           filled - delivered < slots.size()) {
      Slot& slot = at(filled);
      if (!next(slot.request)) {
        exhausted = true;
        break;
      }
      slot.done.store(false, std::memory_order_relaxed);
      reader->Start(slot.request, filled++);
    }
    if (reader->Busy()) {
      reader->Finish([&](const FinishedRead& finished) {
        Slot& slot = at(finished.tag);
        slot.result = Result(finished);
        slot.done.store(true, std::memory_order_relaxed);
      });
    }
    for (; delivered < filled &&
           at(delivered).done.load(std::memory_order_relaxed);
         ++delivered) {
      done(at(delivered).request, at(delivered).result);
    }
  }
}

}  // namespace

std::string FailureText(const FileResult& result) {
  switch (result.status) {
    case FileStatus::kOk:
      return std::string();
    case FileStatus::kShortFile:
      return "File shorter than its size";
    case FileStatus::kOpenFailed:
    case FileStatus::kReadFailed:
      break;
  }
  return SystemErrorText(result.error);
}

FileResult TryFileFingerprint(const std::filesystem::path& path) {
  WindowBuffer window;
  const WindowRead read = ReadWindow(path.c_str(), window);
  return Result({0, read, std::span(window.data(), read.length)});
}

void FingerprintBatch(const std::function<bool(PathText& next_path)>& next,
                      const std::function<void(const PathText& path,
                                               const FileResult& result)>& done,
                      const BatchOptions& options) {
  FingerprintRequests(
      [&](FileRequest& request) { return next(request.path); },
      [&](const FileRequest& request, const FileResult& result) {
        done(request.path, result);
      },
      options);
}

void FingerprintRequests(
    const std::function<bool(FileRequest& next)>& next,
    const std::function<void(const FileRequest& request,
                             const FileResult& result)>& done,
    const BatchOptions& options) {
  const unsigned jobs = options.jobs != 0 ? options.jobs : AvailableCpus();
  if (jobs == 1) {
    FingerprintOnCaller(next, done);
    return;
  }
  // The caller's thread is one of the jobs: it feeds the others and hands
  // their results on, so that no worker competes with it for a CPU.
  const unsigned workers_wanted = jobs - 1;
  Batch batch(workers_wanted);
  std::vector<std::jthread> workers;
  workers.reserve(workers_wanted);
  for (unsigned i = 0; i < workers_wanted; ++i) {
    workers.emplace_back([&] { batch.Work(); });
  }
  struct StopOnExit {
    Batch& batch;
    ~StopOnExit() { batch.Stop(); }
  } stop_on_exit{batch};  // before the workers are joined, however this ends

  std::uint64_t filled = 0;
  std::uint64_t delivered = 0;
  bool exhausted = false;
  while (!exhausted || delivered < filled) {
    std::size_t added = 0;
    while (!exhausted && filled - delivered < batch.Capacity() &&
           added < kPublishBatch) {
      Slot& slot = batch.At(filled);
      if (!next(slot.request)) {
        exhausted = true;
        break;
      }
      slot.done.store(false, std::memory_order_relaxed);
      ++filled;
      ++added;
    }
    if (added != 0) batch.Publish(filled, added);
    // Hand on what is done; wait only when there is nothing else to do.
    while (delivered < filled) {
      Slot& slot = batch.At(delivered);
      if (!slot.done.load(std::memory_order_acquire)) {
        if (!exhausted && filled - delivered < batch.Capacity()) break;
        // The files after it are likely done by then too.
        batch.AwaitDone(delivered + std::min(kAwaitBatch, filled - delivered) -
                        1);
        batch.AwaitDone(delivered);
      }
      ++delivered;
      if (slot.failure) std::rethrow_exception(slot.failure);
      done(slot.request, slot.result);
    }
  }
}

}  // namespace quickfp
