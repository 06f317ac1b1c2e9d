// The reader on Linux: each file is opened and sized by FileStream and read
// at once where its window is in the page cache; a read that would wait goes
// to io_uring, which keeps many in flight, as a cold page cache wants.
// Without a ring, one file at a time.
#include <liburing.h>
#include <sys/resource.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "file_reader.h"
#include "file_stream.h"

namespace quickfp {

namespace {

// Files in flight for one worker, at most.
constexpr unsigned kMaxDepth = 32;
// Reads in flight for all the readers of a batch together: each holds a
// window of 32 KiB, so memory stays flat however many jobs there are.
constexpr unsigned kBatchDepth = 512;
// Descriptors left to the rest of the process: standard streams, lists,
// the walk's folders, rings.
constexpr rlim_t kSpareDescriptors = 64;

class UringReader final : public FileReader {
 public:
  explicit UringReader(unsigned depth)
      : depth_(depth), entries_(depth), windows_(depth) {
    free_.reserve(depth);
    done_.reserve(depth);
    for (unsigned i = 0; i < depth; ++i) free_.push_back(depth - 1 - i);
  }
  ~UringReader() override {
    if (!ready_) return;
    // The kernel writes into the windows of reads in flight: wait for them
    // before the windows go.
    while (Busy()) Finish([](const FinishedRead&) {});
    io_uring_queue_exit(&ring_);
  }
  UringReader(const UringReader&) = delete;
  UringReader& operator=(const UringReader&) = delete;

  // Sets up the ring; false where the kernel has no io_uring, refuses this
  // process one, or has no plain read on it (IORING_OP_READ, Linux 5.6:
  // before, every read on the ring would fail).
  bool SetUp() {
    if (io_uring_queue_init(depth_, &ring_, 0) != 0) return false;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
    ready_ =
        probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_READ);
    io_uring_free_probe(probe);
    if (!ready_) io_uring_queue_exit(&ring_);
    return ready_;
  }

  [[nodiscard]] bool HasRoom() const override { return !free_.empty(); }
  [[nodiscard]] bool Busy() const override { return free_.size() < depth_; }
  [[nodiscard]] bool HasFinished() const override { return !done_.empty(); }

  void Start(const FileRequest& request, std::uint64_t tag) override {
    const unsigned index = free_.back();
    free_.pop_back();
    Entry& entry = entries_[index];
    entry.tag = tag;
    entry.read = WindowRead{};
    bool opened_done = false;
    try {
      opened_done = OpenEntry(entry, request);
    } catch (...) {
      free_.push_back(index);  // else Busy() for ever: memory ran out
      throw;
    }
    if (opened_done || ReadCached(entry, index)) {
      done_.push_back(index);
    } else {
      QueueRead(index);
    }
  }

  void Finish(const Finished& finished) override {
    if (queued_ != 0 || done_.empty()) {
      int submitted = 0;
      do {
        submitted = done_.empty() ? io_uring_submit_and_wait(&ring_, 1)
                                  : io_uring_submit(&ring_);
      } while (submitted == -EINTR);
      queued_ = 0;
    }
    io_uring_cqe* cqe = nullptr;
    unsigned head = 0;
    unsigned seen = 0;
    io_uring_for_each_cqe(&ring_, head, cqe) {
      ++seen;
      const auto index = static_cast<unsigned>(io_uring_cqe_get_data64(cqe));
      if (Advance(index, cqe->res)) done_.push_back(index);
    }
    io_uring_cq_advance(&ring_, seen);
    for (const unsigned index : done_) {
      const Entry& entry = entries_[index];
      const std::uint8_t* window =
          windows_[index] ? windows_[index]->data() : nullptr;
      finished({entry.tag, entry.read, std::span(window, entry.read.length)});
      free_.push_back(index);
    }
    done_.clear();
  }

 private:
  struct Entry {
    std::uint64_t tag = 0;
    std::optional<FileStream> file;  // open until its window is read
    std::size_t want = 0;            // the window's length
    WindowRead read;
  };

  static int Descriptor(const Entry& entry) {
    return static_cast<int>(entry.file->NativeHandle());
  }

  // Opens and sizes the file; true when that finished it.
  bool OpenEntry(Entry& entry, const FileRequest& request) {
    std::optional<FileStream> file = Open(request, entry.read.error);
    if (!file) return Fail(entry, FileStatus::kOpenFailed, entry.read.error);
    entry.file.emplace(std::move(*file));
    entry.read.size = entry.file->Size();
    entry.want = WindowLength(entry.read.size);
    return entry.want == 0 && Close(entry);
  }

  // Reads what the page cache holds of the window without waiting; true
  // when that finished the file.
  bool ReadCached(Entry& entry, unsigned index) {
    // A window only once a read needs it, and never zero-filled: memory
    // then grows with the files in flight, not with the threads.
    if (!windows_[index]) {
      try {
        windows_[index] = std::make_unique_for_overwrite<WindowBuffer>();
      } catch (...) {
        Close(entry);
        free_.push_back(index);
        throw;
      }
    }
    iovec window{windows_[index]->data(), entry.want};
    const ssize_t got = ::preadv2(Descriptor(entry), &window, 1, 0, RWF_NOWAIT);
    if (got < 0 && errno == EOPNOTSUPP) {
      // A file system that cannot say: read it as FileStream does.
      entry.read.length = entry.file->Read(windows_[index]->data(), entry.want,
                                           entry.read.error);
      if (entry.read.length == entry.want) return Close(entry);
      return Fail(entry,
                  entry.read.error != 0 ? FileStatus::kReadFailed
                                        : FileStatus::kShortFile,
                  entry.read.error);
    }
    if (got < 0) {
      return errno == EAGAIN || errno == EINTR
                 ? false
                 : Fail(entry, FileStatus::kReadFailed, errno);
    }
    return Advance(index, static_cast<int>(got), false);
  }

  // Takes the result `res` of a read of the entry a step further: true when
  // the entry has finished; else, with `queue`, asks for the rest.
  bool Advance(unsigned index, int res, bool queue = true) {
    Entry& entry = entries_[index];
    if (res == -EINTR || res == -EAGAIN) {
      // Asked again.
    } else if (res < 0) {
      return Fail(entry, FileStatus::kReadFailed, -res);
    } else if (res == 0) {
      return Fail(entry, FileStatus::kShortFile, 0);
    } else {
      entry.read.length += static_cast<std::size_t>(res);
    }
    if (entry.read.length == entry.want) return Close(entry);
    if (queue) QueueRead(index);
    return false;
  }

  // Asks the ring for the rest of the entry's window.
  void QueueRead(unsigned index) {
    Entry& entry = entries_[index];
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
    io_uring_prep_read(sqe, Descriptor(entry),
                       windows_[index]->data() + entry.read.length,
                       static_cast<unsigned>(entry.want - entry.read.length),
                       entry.read.length);
    io_uring_sqe_set_data64(sqe, index);
    ++queued_;
  }

  static bool Fail(Entry& entry, FileStatus status, int error) {
    Close(entry);
    entry.read = WindowRead{status, error, 0, 0};
    return true;
  }

  static bool Close(Entry& entry) {
    entry.file.reset();
    return true;
  }

  const unsigned depth_;
  io_uring ring_{};
  bool ready_ = false;
  unsigned queued_ = 0;  // reads asked for since the last submit
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<WindowBuffer>> windows_;  // made when needed
  std::vector<unsigned> free_;                          // entries not in flight
  std::vector<unsigned> done_;  // entries finished, not yet handed on
};

}  // namespace

std::unique_ptr<FileReader> FileReader::Create(unsigned readers) {
  // Each file in flight holds a descriptor: all the readers' together must
  // stay within the limit, or opens fail for want of one.
  rlimit limit{};
  rlim_t depth = std::min(kMaxDepth, kBatchDepth / std::max(readers, 1u));
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur != RLIM_INFINITY) {
    const rlim_t spare = limit.rlim_cur > kSpareDescriptors
                             ? limit.rlim_cur - kSpareDescriptors
                             : 0;
    // Each reader holds a few of a walk's folders besides its files.
    const rlim_t each = spare / std::max(readers, 1u);
    depth =
        std::min<rlim_t>(depth, each > kHeldFolders ? each - kHeldFolders : 0);
  }
  const bool borrow = readers > OneAtATimeReader::kBorrowingReaders;
  if (depth <= 1) return std::make_unique<OneAtATimeReader>(borrow);
  auto uring = std::make_unique<UringReader>(static_cast<unsigned>(depth));
  if (uring->SetUp()) return uring;
  return std::make_unique<OneAtATimeReader>(borrow);
}

}  // namespace quickfp
