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
#include "thread_placement.h"
#include "wake_protocol.h"
#include "window_sum.h"

namespace quickfp {

namespace {

// Slots of the ring per job: enough that no worker waits for the caller, few
// enough that memory stays flat; and at most kMaxSlots, which lets each of
// 1024 workers hold a claim.
constexpr std::size_t kSlotsPerJob = 256;
constexpr std::size_t kMaxSlots = 16384;
// Paths handed to the workers at once, and files a thread takes at once.
constexpr std::size_t kPublishBatch = 64;
constexpr std::size_t kClaimBatch = 16;
// When the caller must wait, it waits for this many files at once: one wake
// for them all, where a wake for each costs more than the file.
constexpr std::uint64_t kAwaitBatch = 16;
// The caller's spin before it sleeps: a file takes microseconds, but a spin
// on a loaded machine takes a CPU from someone with work.
constexpr int kCallerSpins = 64;
constexpr int kWorkerSpins = 256;
// Apart by this many bytes, two threads' writes take no line from each other.
constexpr std::size_t kCacheLine = 64;

// Sets `result` to what `finished` gives, in the storage it already has: a
// slot's result is written once a file, and a text made new for each would
// cost a malloc on one thread and a free on another.
void SetResult(FileResult& result, const FinishedRead& finished) {
  result.status = finished.read.status;
  result.error = finished.read.error;
  if (result.status == FileStatus::kOk) {
    result.size = finished.read.size;
    AssignFingerprintText(result.fingerprint, SumWindow(finished.window));
  } else {
    result.size = 0;
    result.fingerprint.clear();
  }
}

struct Slot {
  FileRequest request;
  FileResult result;
  std::exception_ptr failure;  // memory that ran out on the way
  std::atomic<bool> done{false};
};

// Published slots a thread has taken: [begin, end).
struct Claim {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

using PathSource = std::function<bool(FileRequest& next)>;
using ResultSink =
    std::function<void(const FileRequest& request, const FileResult& result)>;

// A ring of slots: the caller fills them in order and publishes them, every
// thread (the caller too) claims them in order and fingerprints them, and the
// caller hands them on in order once done.
//
// Invariants:
// - Only the caller writes a slot's request, and only to a slot it has handed
//   on or never used: the filled and not yet delivered stay fewer than the
//   slots.
// - A claim moves `claimed_` past published slots by compare-and-swap, so
//   each slot is claimed by one thread, which alone writes its result and
//   failure and then sets `done`; the caller reads them once it sees `done`.
// - A worker completes every slot it claimed before it returns, a failure
//   included (carried in the slot), so that no slot stays claimed for ever.
// - The caller completes what it claimed before it sleeps, and sleeps only
//   when nothing published is left to claim: every slot not done is then a
//   worker's, whose completion wakes it (wake_protocol.h). With one job it
//   never sleeps.
class Batch {
 public:
  Batch(unsigned jobs, ReaderGroup& readers)
      : readers_(readers),
        slots_(
            std::min<std::size_t>(std::size_t{jobs} * kSlotsPerJob, kMaxSlots)),
        complete_(
            [this](const FinishedRead& finished) { Complete(finished); }) {}

  // Stops the workers once they have done the slots they claimed.
  void Stop() { publication_.Stop(); }

  // A worker's whole life. Throws nothing: what fails is carried in slots.
  void Work() {
    // Each of many threads opening and closing files through one table
    // spends a third of its time queued on the table's lock.
    UseOwnFileTable();
    std::unique_ptr<FileReader> reader;  // made once there is work
    std::exception_ptr failure;          // why there is no reader
    Claim claim;
    for (;;) {
      if (reader == nullptr) {
        if (!TakeClaim(claim, true)) return;
        if (!failure) {
          try {
            reader = readers_.Create();
          } catch (...) {
            failure = std::current_exception();
          }
        }
        if (failure) {
          for (; claim.begin < claim.end; ++claim.begin) {
            Fail(claim.begin, failure);
          }
          continue;
        }
      }
      // A worker hands on each file the moment it is done, to keep the
      // caller fed; it waits for work only with nothing in hand.
      while (reader->HasRoom() && !reader->HasFinished()) {
        if (claim.begin == claim.end && !TakeClaim(claim, !reader->Busy())) {
          break;
        }
        Start(*reader, claim.begin++);
      }
      if (!reader->Busy()) return;  // stopped, with nothing in hand
      reader->Finish(complete_);
    }
  }

  // The caller's part: fills the ring from `next`, fingerprints files too,
  // and hands each result to `done` in order.
  void Run(const PathSource& next, const ResultSink& done) {
    const std::unique_ptr<FileReader> reader = readers_.Create();
    Claim claim;
    std::uint64_t filled = 0;
    std::uint64_t delivered = 0;
    bool exhausted = false;
    for (;;) {
      std::size_t added = 0;
      while (!exhausted && filled - delivered < slots_.size() &&
             added < kPublishBatch) {
        Slot& slot = At(filled);
        if (!next(slot.request)) {
          exhausted = true;
          break;
        }
        slot.done.store(false, std::memory_order_relaxed);
        ++filled;
        ++added;
      }
      if (added != 0) {
        // As many wakes as there are claims, so that none waits for a chain.
        publication_.Publish(
            filled,
            static_cast<unsigned>((added + kClaimBatch - 1) / kClaimBatch));
      }
      for (; delivered < filled &&
             At(delivered).done.load(std::memory_order_acquire);
           ++delivered) {
        Deliver(At(delivered), done);
      }
      if (delivered == filled && exhausted) return;
      // The workers fed first: the caller takes files only once the ring
      // is full or the paths have run out.
      if (!exhausted && filled - delivered < slots_.size()) continue;
      // As many files as its reader takes, then their sums: each phase's
      // code stays in cache (6 % faster on 1 KB files). The caller hands on
      // its own results, so it need not hurry them as a worker does.
      while (reader->HasRoom()) {
        if (claim.begin == claim.end && !TakeClaim(claim, false)) break;
        Start(*reader, claim.begin++);
      }
      if (reader->Busy()) {
        reader->Finish(complete_);
        continue;
      }
      // Nothing left to claim: the head is a worker's, and likely the files
      // after it by the time it is done.
      AwaitDone(delivered + std::min(kAwaitBatch, filled - delivered) - 1);
      AwaitDone(delivered);
    }
  }

 private:
  Slot& At(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }

  // Takes the next few published slots: false when there are none, after
  // waiting for some with `wait`, and once the batch stopped.
  bool TakeClaim(Claim& claim, bool wait) {
    std::uint64_t first = claimed_.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t published = publication_.Load();
      if ((published & Publication<OsSync>::kStopped) != 0) return false;
      if (first < published) {
        const std::uint64_t last =
            std::min<std::uint64_t>(first + kClaimBatch, published);
        if (claimed_.compare_exchange_weak(first, last,
                                           std::memory_order_relaxed)) {
          if (last < published) publication_.Ring(1);
          claim = {first, last};
          return true;
        }
        continue;  // another thread took them: `first` is fresh
      }
      if (!wait) return false;
      // The next publish is often microseconds away: a short look first
      // spares the caller a wake.
      bool published_more = false;
      for (int spin = 0; spin < kWorkerSpins && !published_more; ++spin) {
        CpuRelax();
        published_more = publication_.Load() != published;
      }
      if (!published_more) publication_.SleepUnlessChanged(published);
      first = claimed_.load(std::memory_order_relaxed);
    }
  }

  void Start(FileReader& reader, std::uint64_t sequence) {
    try {
      reader.Start(At(sequence).request, sequence);
    } catch (...) {
      Fail(sequence, std::current_exception());
    }
  }

  void Complete(const FinishedRead& finished) {
    Slot& slot = At(finished.tag);
    try {
      SetResult(slot.result, finished);
      slot.failure = nullptr;
    } catch (...) {
      slot.failure = std::current_exception();
    }
    MarkDone(finished.tag);
  }

  void Fail(std::uint64_t sequence, const std::exception_ptr& failure) {
    At(sequence).failure = failure;
    MarkDone(sequence);
  }

  void MarkDone(std::uint64_t sequence) {
    At(sequence).done.store(true, std::memory_order_seq_cst);
    completion_.Completed(sequence);
  }

  static void Deliver(const Slot& slot, const ResultSink& done) {
    if (slot.failure) std::rethrow_exception(slot.failure);
    done(slot.request, slot.result);
  }

  // Waits until the slot `sequence`, a worker's, is done.
  void AwaitDone(std::uint64_t sequence) {
    const Slot& slot = At(sequence);
    for (int spin = 0; spin < kCallerSpins; ++spin) {
      if (slot.done.load(std::memory_order_acquire)) return;
      CpuRelax();
    }
    completion_.Await(sequence, [&slot] {
      return slot.done.load(std::memory_order_seq_cst);
    });
  }

  ReaderGroup& readers_;
  // What every thread reads for each file, apart from what threads write:
  // the caller's publish and wait and each claim would else take this line
  // from the others every time.
  std::vector<Slot> slots_;
  const FileReader::Finished complete_;
  alignas(kCacheLine) Publication<OsSync> publication_;
  alignas(kCacheLine) std::atomic<std::uint64_t> claimed_{0};
  alignas(kCacheLine) CompletionWake<OsSync> completion_;
};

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
  FileResult result;
  SetResult(result, {0, read, std::span(window.data(), read.length)});
  return result;
}

void FingerprintBatch(const std::function<bool(PathText& next_path)>& next,
                      const std::function<void(const PathText& path,
                                               const FileResult& result)>& done,
                      const BatchOptions& options) {
  FingerprintBatch([&](FileRequest& request) { return next(request.path); },
                   [&](const FileRequest& request, const FileResult& result) {
                     done(request.path, result);
                   },
                   options);
}

void FingerprintBatch(const std::function<bool(FileRequest& next)>& next,
                      const std::function<void(const FileRequest& request,
                                               const FileResult& result)>& done,
                      const BatchOptions& options) {
  // The one place a batch's threads are capped, for every face.
  const unsigned jobs =
      std::min(options.jobs != 0 ? options.jobs : AvailableCpus(), kMostJobs);
  // Made before the threads, and so gone once all are joined: the windows
  // of every reader mapped at once, not in each thread as it starts.
  const std::unique_ptr<ReaderGroup> readers =
      ReaderGroup::Make(jobs, options.leave_to_exit);
  Batch batch(jobs, *readers);
  std::vector<std::jthread> workers;
  // Made before any worker starts, and so gone before they are joined: a
  // worker that cannot start, or a failure anywhere after, stops the others.
  struct StopOnExit {
    Batch& batch;
    ~StopOnExit() { batch.Stop(); }
  } stop_on_exit{batch};
  workers.reserve(jobs - 1);
  for (unsigned i = 1; i < jobs; ++i) {
    workers.emplace_back([&batch] { batch.Work(); });
    // The later ones the system spreads by the load it sees.
    if (i == 1) MoveOffThisCpu(workers.back().native_handle());
  }
  batch.Run(next, done);
}

}  // namespace quickfp
