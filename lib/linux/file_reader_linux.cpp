// The reader on Linux. Where the kernel has direct descriptors, a regular
// file is sized by statx(2) in its folder and then opened, read and closed
// through io_uring, many files a submission, whether its pages are cached or
// not. Any other file, and every file where the kernel lacks them, is opened
// and sized by FileStream and read at once where its window is in the page
// cache; a read that would wait goes to the ring. Without a ring, one file
// at a time.
#include <fcntl.h>
#include <liburing.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "file_reader.h"
#include "file_stream.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_DEFINED(address, length) ((void)(address), (length))
#endif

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
// Folders a reader keeps open of its own for the ring's opens in them.
constexpr std::size_t kPinnedFolders = 4;
// Entries of the submission queue a file in flight may need at once: its
// open, read and probe, a further read, its close, and their cancels.
constexpr unsigned kSqesPerFile = 8;
// Direct descriptors a file in flight: its own, and one still closing.
constexpr unsigned kSlotsPerFile = 2;
// A wait this long with no completion at all takes back the reads on
// direct descriptors (see CancelDirectReads).
constexpr long long kStallSeconds = 1;
// As FileStream opens: never wait for a FIFO's writer or take a terminal as
// the controlling one. A direct descriptor has no O_CLOEXEC: it is in no
// table to inherit.
constexpr int kDirectOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
// Where the probe of a large file's size reads its two bytes: past the
// window, in the room its buffer has beyond it.
constexpr std::size_t kProbeAt = SampleWindow + 1;
static_assert(kProbeAt + 2 <= sizeof(WindowBuffer));

// What a completion is for, in the low bits of its user data.
enum Kind : std::uint64_t {
  kPlainRead,   // a read of a file FileStream opened
  kDirectOpen,  // the ring's open of a file into a direct descriptor
  kFirstRead,   // the window read linked to that open
  kProbe,       // the read of a large file's last byte and the next
  kMoreRead,    // the rest of a window on a direct descriptor
  kClose,       // a direct descriptor's close; the index is the slot's
  kCancel,      // a cancel, whose own completion says nothing
};
constexpr unsigned kKindBits = 3;

constexpr std::uint64_t Tag(unsigned index, Kind kind) {
  return (std::uint64_t{index} << kKindBits) | kind;
}

// Tells valgrind's memcheck, where it runs, that the kernel wrote `res`
// bytes at `at` through the ring, which it cannot see; else does nothing.
void KernelWrote(const std::uint8_t* at, int res) {
  if (res > 0) {
    (void)VALGRIND_MAKE_MEM_DEFINED(at, static_cast<std::size_t>(res));
  }
}

// The kernel may map a ring where one since ended was, in another thread,
// and ThreadSanitizer sees neither the unmap nor the map: each ring's end is
// ordered here before every ring set up after it, as the kernel orders them.
std::atomic<unsigned> rings_ended{0};
void RingEnds() { rings_ended.fetch_add(1, std::memory_order_release); }
void RingMapped() { (void)rings_ended.load(std::memory_order_acquire); }

// Results of the ring that say the kernel, not the file, refused: the file
// is then done as FileStream does it.
bool Refused(int error) {
  return error == EINVAL || error == EOPNOTSUPP || error == EBADF ||
         error == EAGAIN || error == ECANCELED || error == EINTR;
}

class UringReader final : public FileReader {
 public:
  explicit UringReader(unsigned depth)
      : depth_(depth), entries_(depth), windows_(depth) {
    free_.reserve(depth);
    done_.reserve(depth);
    for (unsigned i = 0; i < depth; ++i) free_.push_back(depth - 1 - i);
    free_slots_.reserve(std::size_t{depth} * kSlotsPerFile);
    for (unsigned i = depth * kSlotsPerFile; i-- > 0;) {
      free_slots_.push_back(i);
    }
  }
  ~UringReader() override {
    if (!ready_) return;
    // The kernel writes into the windows of reads in flight: wait for them
    // before the windows go. The ring's end closes its direct descriptors.
    while (Busy()) Finish([](const FinishedRead&) {});
    RingEnds();
    io_uring_queue_exit(&ring_);
    for (const Pin& pin : pins_) {
      if (pin.fd >= 0) ::close(pin.fd);
    }
  }
  UringReader(const UringReader&) = delete;
  UringReader& operator=(const UringReader&) = delete;

  // Sets up the ring; false where the kernel has no io_uring, refuses this
  // process one, or has no plain read on it (IORING_OP_READ, Linux 5.6:
  // before, every read on the ring would fail). Files go through the ring
  // from their open to their close where it also has opens into a sparse
  // table of direct descriptors, closes of them, cancels, completions
  // skipped on success, a linked request's direct descriptor taken when it
  // runs, and waits with a timeout (Linux 5.19).
  bool SetUp() {
    if (io_uring_queue_init(depth_ * kSqesPerFile, &ring_, 0) != 0) {
      return false;
    }
    RingMapped();
    io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
    ready_ =
        probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_READ);
    direct_ = ready_ && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
              io_uring_opcode_supported(probe, IORING_OP_CLOSE) &&
              io_uring_opcode_supported(probe, IORING_OP_ASYNC_CANCEL) &&
              (ring_.features & IORING_FEAT_CQE_SKIP) != 0 &&
              (ring_.features & IORING_FEAT_LINKED_FILE) != 0 &&
              (ring_.features & IORING_FEAT_EXT_ARG) != 0;
    io_uring_free_probe(probe);
    if (!ready_) {
      RingEnds();
      io_uring_queue_exit(&ring_);
      return false;
    }
    direct_ = direct_ && io_uring_register_files_sparse(
                             &ring_, depth_ * kSlotsPerFile) == 0;
    return true;
  }

  [[nodiscard]] bool HasRoom() const override { return !free_.empty(); }
  [[nodiscard]] bool Busy() const override { return free_.size() < depth_; }
  [[nodiscard]] bool HasFinished() const override { return !done_.empty(); }

  void Start(const FileRequest& request, std::uint64_t tag) override {
    const unsigned index = free_.back();
    free_.pop_back();
    Entry& entry = entries_[index];
    entry.Begin(tag, request);
    try {
      if (StartDirect(entry, index, request)) return;
      std::optional<FileStream> file = Open(request, entry.read.error);
      StartOpened(index, file);
    } catch (...) {
      // Memory ran out: else Busy() for ever.
      Close(entry);
      Unpin(entry);
      free_.push_back(index);
      throw;
    }
  }

  void Finish(const Finished& finished) override {
    while (Busy()) {
      const bool wait = done_.empty();
      if (wait || io_uring_sq_ready(&ring_) != 0) Submit(wait);
      io_uring_cqe* cqe = nullptr;
      unsigned head = 0;
      unsigned seen = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        ++seen;
        Completed(cqe->user_data, cqe->res);
      }
      io_uring_cq_advance(&ring_, seen);
      if (!done_.empty()) break;
    }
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
    const FileRequest* request = nullptr;
    std::optional<FileStream> file;  // opened by FileStream, until read
    int slot = -1;                   // the direct descriptor, while open
    int pin = -1;                    // the pinned folder it opens in
    int reads = 0;                   // the linked reads yet to complete
    int open_error = 0;              // the ring's open, where it failed
    int first = 0;                   // the linked window read's result
    int probe = 0;                   // the probe's result
    std::size_t want = 0;            // the window's length
    WindowRead read;

    // Makes a free entry the one of `request`'s file.
    void Begin(std::uint64_t file_tag, const FileRequest& file_request) {
      tag = file_tag;
      request = &file_request;
      reads = open_error = first = probe = 0;
      want = 0;
      read = WindowRead{};
    }
  };

  // A folder's descriptor of the reader's own, a duplicate of its
  // FolderChain's, for the ring's opens in it. Invariant: a folder given to
  // the ring as an open's base stays open until every entry that opens in
  // it has finished, its open long done: the FolderChain may close its own
  // descriptor as it moves on, and a number closed and taken again would
  // send an open into another folder.
  struct Pin {
    FolderRef folder;
    int fd = -1;
    unsigned users = 0;
  };
  static constexpr int kNoPin = -1;
  static constexpr int kPinFailed = -2;

  // The window of the entry `index`, which a read through the ring has.
  std::uint8_t* Window(unsigned index) { return windows_[index]->data(); }

  static int Descriptor(const Entry& entry) {
    return static_cast<int>(entry.file->NativeHandle());
  }

  // The name to open for the entry relative to `base`.
  const char* NameIn(const Entry& entry) const {
    const FileRequest& request = *entry.request;
    return entry.pin >= 0 ? request.path.c_str() + request.name_at
                          : request.path.c_str();
  }
  int Base(const Entry& entry) const {
    return entry.pin >= 0 ? pins_[static_cast<std::size_t>(entry.pin)].fd
                          : AT_FDCWD;
  }

  // Starts a regular file through the ring, from its open to its close;
  // true when it took the file (or failed it). The size is statx's, taken
  // by name before the ring opens the same name; the reads then bind it to
  // the file opened: a read of one byte more than a small file's size must
  // stop at its size, and a large file's last byte must be its size's.
  // Where they do not, the file is done again as FileStream does it, so
  // that the size and the window printed are always one file's. A FIFO, a
  // device or a folder is never opened here: statx sees it first, and one
  // put in the file's place between the two is read no further than a
  // FileStream reads it (CancelDirectReads, Refused).
  bool StartDirect(Entry& entry, unsigned index, const FileRequest& request) {
    if (!direct_ || free_slots_.empty()) return false;
    // A link must not be split between two submissions.
    if (io_uring_sq_space_left(&ring_) < 3) io_uring_submit(&ring_);
    if (!windows_[index]) {
      windows_[index] = std::make_unique_for_overwrite<WindowBuffer>();
    }
    if (request.folder) {
      const int pin = PinFolder(request.folder, entry.read.error);
      if (pin == kNoPin) return false;
      if (pin == kPinFailed) {
        Fail(entry, FileStatus::kOpenFailed, entry.read.error);
        Done(index);
        return true;
      }
      entry.pin = pin;
    }
    struct statx st {};
    if (::statx(Base(entry), NameIn(entry), AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_SIZE, &st) != 0) {
      // The name resolves as the open would resolve it, to the same error;
      // but a filter may refuse statx alone.
      if (errno == ENOSYS || errno == EPERM || errno == EINVAL) {
        direct_ = errno == EINVAL;
        Unpin(entry);
        return false;
      }
      Fail(entry, FileStatus::kOpenFailed, errno);
      Done(index);
      return true;
    }
    if ((st.stx_mask & (STATX_TYPE | STATX_SIZE)) !=
            (STATX_TYPE | STATX_SIZE) ||
        !S_ISREG(st.stx_mode)) {
      Unpin(entry);  // for FileStream to say what it is
      return false;
    }
    entry.read.size = static_cast<std::int64_t>(st.stx_size);
    entry.want = WindowLength(entry.read.size);
    const bool large = entry.want < st.stx_size;
    entry.slot = static_cast<int>(free_slots_.back());
    free_slots_.pop_back();
    ++direct_files_;
    std::uint8_t* window = windows_[index]->data();
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_openat_direct(sqe, Base(entry), NameIn(entry),
                                kDirectOpenFlags, 0,
                                static_cast<unsigned>(entry.slot));
    sqe->flags |= IOSQE_IO_LINK | IOSQE_CQE_SKIP_SUCCESS;
    io_uring_sqe_set_data64(sqe, Tag(index, kDirectOpen));
    sqe = Sqe();
    io_uring_prep_read(sqe, entry.slot, window,
                       static_cast<unsigned>(entry.want + (large ? 0 : 1)), 0);
    sqe->flags |= IOSQE_FIXED_FILE | (large ? IOSQE_IO_HARDLINK : 0);
    io_uring_sqe_set_data64(sqe, Tag(index, kFirstRead));
    entry.reads = 1;
    if (large) {
      sqe = Sqe();
      io_uring_prep_read(sqe, entry.slot, window + kProbeAt, 2,
                         st.stx_size - 1);
      sqe->flags |= IOSQE_FIXED_FILE;
      io_uring_sqe_set_data64(sqe, Tag(index, kProbe));
      entry.reads = 2;
    }
    return true;
  }

  // Goes on with a file FileStream opened (or could not open, for the
  // reason in the entry's error).
  void StartOpened(unsigned index, std::optional<FileStream>& file) {
    Entry& entry = entries_[index];
    if (!file) {
      Fail(entry, FileStatus::kOpenFailed, entry.read.error);
      Done(index);
      return;
    }
    entry.file.emplace(std::move(*file));
    entry.read.size = entry.file->Size();
    entry.want = WindowLength(entry.read.size);
    if (entry.want == 0) {
      Close(entry);
      Done(index);
    } else if (ReadCached(entry, index)) {
      Done(index);
    } else {
      QueueRead(index);
    }
  }

  // Does the file again as FileStream does it, in the folder the entry
  // pinned or by its path. Allocates nothing, and so throws nothing: the
  // entry has its window.
  void Redo(unsigned index) {
    Entry& entry = entries_[index];
    CloseSlot(entry);
    entry.read = WindowRead{};
    std::optional<FileStream> file =
        FileStream::OpenIn(Base(entry), NameIn(entry), entry.read.error);
    StartOpened(index, file);
  }

  // The descriptor of `folder` that the ring may open in, pinned: an index
  // of pins_; kNoPin where the reader holds all it may (the file is then
  // opened by FileStream), kPinFailed, with `error`, where the folder
  // cannot be opened.
  int PinFolder(const FolderRef& folder, int& error) {
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      if (pins_[i].fd >= 0 && pins_[i].folder == folder) {
        ++pins_[i].users;
        return static_cast<int>(i);
      }
    }
    int free_pin = kNoPin;
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      if (pins_[i].fd >= 0 && pins_[i].users == 0) {
        ::close(pins_[i].fd);
        pins_[i] = Pin{};
      }
      if (pins_[i].fd < 0) free_pin = static_cast<int>(i);
    }
    if (free_pin == kNoPin) return kNoPin;
    const std::intptr_t handle = OpenFolder(folder, error);
    if (handle == FolderChain::kNoHandle) return kPinFailed;
    const int fd = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return kNoPin;
    pins_[static_cast<std::size_t>(free_pin)] = Pin{folder, fd, 1};
    return free_pin;
  }

  // Lets go of the entry's folder; the reader keeps it open for the next
  // file in it until it needs the room.
  void Unpin(Entry& entry) {
    if (entry.pin < 0) return;
    --pins_[static_cast<std::size_t>(entry.pin)].users;
    entry.pin = -1;
  }

  void Done(unsigned index) {
    CloseSlot(entries_[index]);
    Unpin(entries_[index]);
    done_.push_back(index);
  }

  // Reads what the page cache holds of the window without waiting; true
  // when that finished the file.
  bool ReadCached(Entry& entry, unsigned index) {
    // A window only once a read needs it, and never zero-filled: memory
    // then grows with the files in flight, not with the threads.
    if (!windows_[index]) {
      windows_[index] = std::make_unique_for_overwrite<WindowBuffer>();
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

  // Takes a completion of the ring a step further.
  void Completed(std::uint64_t data, int res) {
    const auto kind = static_cast<Kind>(data & ((1U << kKindBits) - 1));
    const auto index = static_cast<unsigned>(data >> kKindBits);
    switch (kind) {
      case kPlainRead:
        KernelWrote(Window(index) + entries_[index].read.length, res);
        if (Advance(index, res)) Done(index);
        break;
      case kDirectOpen:
        // Only a failure completes, and then none of the reads linked to it.
        entries_[index].open_error = -res;
        entries_[index].reads = 0;
        LinkedReadsDone(index);
        break;
      case kFirstRead:
      case kProbe:
        KernelWrote(Window(index) + (kind == kFirstRead ? 0 : kProbeAt), res);
        (kind == kFirstRead ? entries_[index].first : entries_[index].probe) =
            res;
        if (--entries_[index].reads == 0) LinkedReadsDone(index);
        break;
      case kMoreRead:
        KernelWrote(Window(index) + entries_[index].read.length, res);
        AdvanceDirect(index, res);
        break;
      case kClose:
        free_slots_.push_back(index);
        break;
      case kCancel:
        break;
    }
  }

  // The ring's open and its reads of a file have all completed.
  void LinkedReadsDone(unsigned index) {
    Entry& entry = entries_[index];
    if (entry.open_error > 0) {
      // Nothing was put in the slot.
      free_slots_.push_back(static_cast<unsigned>(entry.slot));
      entry.slot = -1;
      --direct_files_;
      if (entry.open_error == EINVAL || entry.open_error == EOPNOTSUPP) {
        direct_ = false;  // the kernel will not open so
      }
      if (Refused(entry.open_error)) {
        Redo(index);
      } else {
        Fail(entry, FileStatus::kOpenFailed, entry.open_error);
        Done(index);
      }
      return;
    }
    if (entry.first < 0) {
      if (entry.first == -EOPNOTSUPP) direct_ = false;
      Redo(index);
      return;
    }
    const auto first = static_cast<std::size_t>(entry.first);
    const bool large = std::cmp_less(entry.want, entry.read.size);
    if (first > entry.want ||
        (first == entry.want && large && entry.probe != 1)) {
      // Not the size statx gave (procfs says 0 and has bytes): the size and
      // the bytes must be one file's.
      Redo(index);
    } else if (first == entry.want) {
      entry.read.length = first;
      Done(index);
    } else if (first == 0) {
      Fail(entry, FileStatus::kShortFile, 0);
      Done(index);
    } else {
      entry.read.length = first;
      QueueMoreDirect(index);
    }
  }

  // Takes the result `res` of a further read on a direct descriptor.
  void AdvanceDirect(unsigned index, int res) {
    Entry& entry = entries_[index];
    if (res == -EINTR) {
      QueueMoreDirect(index);
    } else if (res < 0 && Refused(-res)) {
      Redo(index);
    } else if (res < 0) {
      Fail(entry, FileStatus::kReadFailed, -res);
      Done(index);
    } else if (res == 0) {
      Fail(entry, FileStatus::kShortFile, 0);
      Done(index);
    } else {
      entry.read.length += static_cast<std::size_t>(res);
      if (entry.read.length < entry.want) {
        QueueMoreDirect(index);
      } else {
        Done(index);
      }
    }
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

  // An entry of the submission queue; the queue has room for what the
  // files in flight ask at once (kSqesPerFile), and is submitted to make
  // some where not.
  io_uring_sqe* Sqe() {
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
    while (sqe == nullptr) {
      io_uring_submit(&ring_);
      sqe = io_uring_get_sqe(&ring_);
    }
    return sqe;
  }

  // Asks the ring for the rest of the entry's window.
  void QueueRead(unsigned index) {
    Entry& entry = entries_[index];
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_read(sqe, Descriptor(entry),
                       windows_[index]->data() + entry.read.length,
                       static_cast<unsigned>(entry.want - entry.read.length),
                       entry.read.length);
    io_uring_sqe_set_data64(sqe, Tag(index, kPlainRead));
  }

  void QueueMoreDirect(unsigned index) {
    Entry& entry = entries_[index];
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_read(sqe, entry.slot,
                       windows_[index]->data() + entry.read.length,
                       static_cast<unsigned>(entry.want - entry.read.length),
                       entry.read.length);
    sqe->flags |= IOSQE_FIXED_FILE;
    io_uring_sqe_set_data64(sqe, Tag(index, kMoreRead));
  }

  // Closes the entry's direct descriptor, if any; its slot is taken again
  // once the close has completed.
  void CloseSlot(Entry& entry) {
    if (entry.slot < 0) return;
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_close_direct(sqe, static_cast<unsigned>(entry.slot));
    io_uring_sqe_set_data64(sqe,
                            Tag(static_cast<unsigned>(entry.slot), kClose));
    entry.slot = -1;
    --direct_files_;
  }

  // Submits what is queued and, with `wait`, waits for a completion. A read
  // on a direct descriptor of a file put in place of a regular one between
  // its statx and its open (a FIFO with a writer that writes nothing, a
  // terminal) could wait for ever: after a second with nothing done, such
  // reads are cancelled, and their files done as FileStream does them.
  void Submit(bool wait) {
    for (;;) {
      int result = 0;
      if (!wait) {
        result = io_uring_submit(&ring_);
      } else if (direct_files_ == 0) {
        result = io_uring_submit_and_wait(&ring_, 1);
      } else {
        __kernel_timespec stall{kStallSeconds, 0};
        io_uring_cqe* cqe = nullptr;
        result =
            io_uring_submit_and_wait_timeout(&ring_, &cqe, 1, &stall, nullptr);
        if (result == -ETIME) {
          CancelDirectReads();
          continue;
        }
      }
      if (result != -EINTR) return;
    }
  }

  void CancelDirectReads() {
    for (unsigned index = 0; index < depth_; ++index) {
      if (entries_[index].slot < 0) continue;
      for (const Kind kind : {kDirectOpen, kFirstRead, kProbe, kMoreRead}) {
        io_uring_sqe* sqe = Sqe();
        io_uring_prep_cancel64(sqe, Tag(index, kind), 0);
        io_uring_sqe_set_data64(sqe, Tag(0, kCancel));
      }
    }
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
  bool direct_ = false;        // files opened and closed through the ring
  unsigned direct_files_ = 0;  // entries holding a direct descriptor
  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<WindowBuffer>> windows_;  // made when needed
  std::vector<unsigned> free_;                          // entries not in flight
  std::vector<unsigned> done_;        // entries finished, not yet handed on
  std::vector<unsigned> free_slots_;  // direct descriptors neither open nor
                                      // closing
  std::array<Pin, kPinnedFolders> pins_;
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
    // Each reader holds a few of a walk's folders besides its files, and as
    // many again pinned for the ring.
    const rlim_t each = spare / std::max(readers, 1u);
    const rlim_t folders = kHeldFolders + kPinnedFolders;
    depth = std::min<rlim_t>(depth, each > folders ? each - folders : 0);
  }
  const bool borrow = readers > OneAtATimeReader::kBorrowingReaders;
  if (depth <= 1) return std::make_unique<OneAtATimeReader>(borrow);
  auto uring = std::make_unique<UringReader>(static_cast<unsigned>(depth));
  if (uring->SetUp()) return uring;
  return std::make_unique<OneAtATimeReader>(borrow);
}

}  // namespace quickfp
