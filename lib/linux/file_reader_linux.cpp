// The reader on Linux: many files in flight through io_uring. Where the
// kernel has the ring's opens and closes, a file is opened through the
// ring, sized by fstat(2) on the file opened, and read and closed through
// the ring, many files a submission, whether its pages are cached or not;
// else FileStream opens and sizes it, it is read at once where its window
// is in the page cache, and a read that would wait goes to the ring.
// Without a ring, one file at a time.
#include <fcntl.h>
#include <liburing.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_reader.h"
#include "file_stream.h"
#include "open_flags_posix.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_MAKE_MEM_DEFINED(address, length) ((void)(address), (length))
#endif

namespace quickfp {

namespace {

// Files in flight for one worker, at most: while its reads wait for the
// disk, which serves many together; else kCachedDepth.
constexpr unsigned kMaxDepth = 64;
constexpr unsigned kCachedDepth = 32;
// Reads in flight for all the readers of a batch together: each holds a
// window of 32 KiB, so memory stays flat however many jobs there are.
constexpr unsigned kBatchDepth = 512;
// Files in flight for all the readers of a batch together while their
// reads wait for the disk: past it, requests queue at the device and each
// waits milliseconds; within it, few and small, answered in microseconds.
constexpr unsigned kDiskFiles = 128;
// Descriptors left to the rest of the process: standard streams, lists,
// the walk's folders, rings.
constexpr rlim_t kSpareDescriptors = 64;
// Folders a reader keeps open of its own for the ring's opens in them.
constexpr std::size_t kPinnedFolders = 4;
// Files of a list opened in one opening of their folder, at most: a folder
// renamed or replaced under the run is seen again within as many files.
constexpr unsigned kListPinFiles = 16;
// Entries of the submission queue a file in flight may need at once: its
// open or its read, and its close.
constexpr unsigned kSqesPerFile = 2;
// Bytes of windows a reader reads into at once while the page cache serves
// its reads as they are asked: the batch's kBatchWindowBytes shared among
// its readers, within [kLeastWindowBytes, kMostWindowBytes], so that each
// window is summed before it leaves the core's cache and the same few
// serve every file. While its reads wait for the disk, a reader reads every
// file in flight at once: the disk serves many together. A reader may
// always read one file; a file sized and waiting for room holds only its
// descriptor.
constexpr std::size_t kBatchWindowBytes = std::size_t{4} << 20;
constexpr std::size_t kLeastWindowBytes = std::size_t{512} << 10;
constexpr std::size_t kMostWindowBytes = std::size_t{1} << 20;

// Windows longer than this are read at once, not through the ring, while
// the page cache serves the reads, whoever opened the file, and each is
// handed on before the next is read: the window is summed while the core's
// first cache still holds it, and taken again for the next file. Shorter
// ones are read through the ring, many a call.
constexpr std::size_t kRingReadBytes = 4096;

// What a completion is for, in the low bits of its user data.
enum Kind : std::uint64_t {
  kRead,   // a read of the entry's window
  kOpen,   // the ring's open of the entry's file
  kClose,  // the close of a file the reader is done with
};
constexpr unsigned kKindBits = 2;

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

// Results of the ring's open that say the kernel, not the file, refused:
// the file is then opened as FileStream opens it.
bool Refused(int error) {
  return error == EINVAL || error == EOPNOTSUPP || error == EBADF ||
         error == EAGAIN || error == ECANCELED || error == EINTR;
}

// Maps `count` windows in one block, never zero-filled by hand: a page takes
// memory only once a file is read into it. nullptr where none can be had.
WindowBuffer* MapWindows(std::size_t count) {
  void* block =
      ::mmap(nullptr, count * sizeof(WindowBuffer), PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<WindowBuffer*>(block);
}

// What groups that leave their readers' memory at their end left, for the
// next group to reuse or unmap (before any of its readers starts), else for
// the process's exit: a block of windows, and the mappings of rings whose
// descriptors are closed. At most one group's worth at a time.
class LeftBehind {
 public:
  // Keeps the mappings of `ring`, whose descriptor the caller then
  // closes; false, keeping none, where memory ran out.
  bool AddRing(const io_uring& ring) noexcept {
    const std::lock_guard lock(mutex_);
    const std::size_t had = mappings_.size();
    try {
      mappings_.push_back(
          {ring.sq.sqes, *ring.sq.kring_entries * sizeof(io_uring_sqe)});
      mappings_.push_back({ring.sq.ring_ptr, ring.sq.ring_sz});
      if (ring.cq.ring_ptr != ring.sq.ring_ptr) {
        mappings_.push_back({ring.cq.ring_ptr, ring.cq.ring_sz});
      }
    } catch (...) {
      mappings_.resize(had);
      return false;
    }
    return true;
  }
  // Keeps a block of `count` windows; false where one is kept already.
  bool KeepWindows(WindowBuffer* block, std::size_t count) {
    const std::lock_guard lock(mutex_);
    if (windows_ != nullptr) return false;
    windows_ = block;
    window_count_ = count;
    return true;
  }
  // Unmaps the rings kept, and gives the block of windows kept where it has
  // at least `count`, else unmaps it and gives nullptr.
  WindowBuffer* TakeWindows(std::size_t count) {
    std::vector<Mapping> mappings;
    WindowBuffer* block = nullptr;
    std::size_t block_count = 0;
    {
      const std::lock_guard lock(mutex_);
      mappings.swap(mappings_);
      std::swap(block, windows_);
      std::swap(block_count, window_count_);
    }
    if (!mappings.empty()) RingEnds();
    for (const Mapping& mapping : mappings) {
      ::munmap(mapping.at, mapping.length);
    }
    if (block != nullptr && block_count < count) {
      ::munmap(block, block_count * sizeof(WindowBuffer));
      block = nullptr;
    }
    return block;
  }

 private:
  struct Mapping {
    void* at;
    std::size_t length;
  };
  std::mutex mutex_;
  std::vector<Mapping> mappings_;
  WindowBuffer* windows_ = nullptr;
  std::size_t window_count_ = 0;
};

LeftBehind& Left() {
  static LeftBehind left;
  return left;
}

// What the readers of one group share with each reader.
struct Shared {
  bool leave_to_exit = false;
  // Readers whose last reads waited for the disk: while there are any, the
  // disk is the group's, and every reader counts its files in flight.
  std::atomic<unsigned> waiting_readers{0};
  // The files in flight of the readers that count them.
  std::atomic<unsigned> disk_files{0};
};

class UringReader final : public FileReader {
 public:
  // A reader of `depth` files in flight, reading into at most
  // `window_bytes` of windows at once while its reads are served from the
  // page cache, into the `depth` windows at `windows` (a group's), or into
  // its own where nullptr; with what its group shares, or alone.
  UringReader(unsigned depth, std::size_t window_bytes, WindowBuffer* windows,
              Shared* shared)
      : depth_(depth),
        window_bytes_limit_(window_bytes),
        entries_(depth),
        shared_(shared != nullptr ? shared : &own_shared_) {
    if (windows == nullptr) {
      // A block for each window grew the thread's heap a call at a time,
      // each holding up every thread's.
      own_windows_ = std::make_unique_for_overwrite<WindowBuffer[]>(depth);
      windows = own_windows_.get();
    }
    free_.reserve(depth);
    done_.reserve(depth);
    waiting_.reserve(depth);
    spare_.reserve(depth);
    for (unsigned i = 0; i < depth; ++i) {
      free_.push_back(depth - 1 - i);
      spare_.push_back(&windows[depth - 1 - i]);
    }
  }
  ~UringReader() override {
    if (!ready_) return;
    // The kernel writes into the windows of reads in flight: wait for them
    // before the windows go, and for the closes, whose descriptors are
    // otherwise left open.
    while (Busy()) Finish([](const FinishedRead&) {});
    while (closing_ != 0) {
      if (io_uring_submit_and_wait(&ring_, 1) < 0 &&
          io_uring_cq_ready(&ring_) == 0) {
        break;
      }
      Drain();
    }
    SetReadsWait(false);  // the other readers' disk is no longer this one's
    // Each unmap holds up every thread of the process: the mappings go with
    // the next group's start or the process's exit, not one by one.
    if (shared_->leave_to_exit && Left().AddRing(ring_)) {
      ::close(ring_.ring_fd);
    } else {
      RingEnds();
      io_uring_queue_exit(&ring_);
    }
    for (const Pin& pin : pins_) {
      if (pin.fd >= 0) ::close(pin.fd);
    }
  }
  UringReader(const UringReader&) = delete;
  UringReader& operator=(const UringReader&) = delete;

  // Sets up the ring; false where the kernel has no io_uring, refuses this
  // process one, or has no plain read on it (IORING_OP_READ, Linux 5.6:
  // before, every read on the ring would fail). Files are also opened and
  // closed through the ring where it has opens and closes.
  bool SetUp() {
    if (io_uring_queue_init(depth_ * kSqesPerFile, &ring_, 0) != 0) {
      return false;
    }
    RingMapped();
    io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
    ready_ =
        probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_READ);
    ring_opens_ = QUICKFP_RING_OPENS != 0 && ready_ &&
                  io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                  io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    io_uring_free_probe(probe);
    if (!ready_) {
      RingEnds();
      io_uring_queue_exit(&ring_);
      return false;
    }
    return true;
  }

  [[nodiscard]] bool HasRoom() const override {
    const auto in_flight = static_cast<unsigned>(depth_ - free_.size());
    const unsigned limit =
        reads_wait_ ? depth_ : std::min(depth_, kCachedDepth);
    // A reader may always have one file in flight; the group's, while its
    // reads wait, are a few past kDiskFiles at most, one for each reader
    // that looked at once.
    return in_flight < limit &&
           (!counting_ || in_flight == 0 ||
            shared_->disk_files.load(std::memory_order_relaxed) < kDiskFiles);
  }
  [[nodiscard]] bool Busy() const override { return free_.size() < depth_; }
  [[nodiscard]] bool HasFinished() const override { return !done_.empty(); }

  void Start(const FileRequest& request, std::uint64_t tag) override {
    const unsigned index = free_.back();
    free_.pop_back();
    Count();
    if (counting_) shared_->disk_files.fetch_add(1, std::memory_order_relaxed);
    Entry& entry = entries_[index];
    entry.Begin(tag, request);
    try {
      if (StartInRing(entry, index, request)) return;
      std::optional<FileStream> file = Open(request, entry.read.error);
      StartOpened(index, file, false);
    } catch (...) {
      // Memory ran out: else Busy() for ever.
      Close(entry);
      Unpin(entry);
      free_.push_back(index);
      if (counting_) {
        shared_->disk_files.fetch_sub(1, std::memory_order_relaxed);
      }
      throw;
    }
  }

  void Finish(const Finished& finished) override {
    // Files that finish from here on are handed on at once (Done).
    finishing_ = &finished;
    handed_ = 0;
    struct Finishing {
      const Finished*& finishing;
      ~Finishing() { finishing = nullptr; }
    } finishing{finishing_};
    while (Busy()) {
      if (io_uring_sq_ready(&ring_) != 0) {
        const bool reads = reads_unsubmitted_ != 0;
        Submit(false);
        Drain();
        // The page cache serves a read as it is submitted: reads still in
        // the ring wait for the disk. Asked before any wait, in which the
        // disk may have served them all.
        if (reads) SetReadsWait(reads_in_ring_ > reads_unsubmitted_);
      }
      // Those that finished before, as Start began them.
      for (const unsigned index : done_) HandOn(index);
      done_.clear();
      if (handed_ != 0) break;
      if (io_uring_sq_ready(&ring_) == 0) {
        Submit(true);
        Drain();
      }
    }
    Count();
    while (waiting_head_ < waiting_.size() &&
           HasWindowRoom(entries_[waiting_[waiting_head_]].want)) {
      Read(waiting_[waiting_head_++]);
    }
    if (waiting_head_ == waiting_.size()) {
      waiting_.clear();
      waiting_head_ = 0;
    }
  }

 private:
  struct Entry {
    std::uint64_t tag = 0;
    const FileRequest* request = nullptr;
    std::optional<FileStream> file;  // open, until read
    int pin = -1;                    // the pinned folder it opens in
    std::size_t name_at = 0;         // its name in that folder, in the path
    std::size_t want = 0;            // the window's length
    bool in_ring = false;            // opened, and so read, by the ring
    WindowBuffer* window = nullptr;  // from its read to its hand-on
    WindowRead read;

    // Makes a free entry the one of `request`'s file.
    void Begin(std::uint64_t file_tag, const FileRequest& file_request) {
      tag = file_tag;
      request = &file_request;
      want = 0;
      read = WindowRead{};
    }
  };

  // A folder's descriptor of the reader's own, for the ring's opens in it:
  // a duplicate of its FolderChain's for a walk's folder, or, for a list's
  // names, the folder part of a path opened by that path (O_PATH), for at
  // most kListPinFiles files in flight together. Invariant: a folder given
  // to the ring as an open's base stays open until every entry that opens
  // in it has finished, its open long done: the FolderChain may close its
  // own descriptor as it moves on, and a number closed and taken again
  // would send an open into another folder.
  struct Pin {
    FolderRef folder;  // empty for a list's folder
    std::string path;  // a list's folder, up to its last '/'
    int fd = -1;
    unsigned users = 0;
    unsigned files = 0;  // a list's files opened in it
  };
  static constexpr int kNoPin = -1;
  static constexpr int kPinFailed = -2;

  // The window of the entry `index`, from the start of its read.
  std::uint8_t* Window(unsigned index) {
    return entries_[index].window->data();
  }

  static int Descriptor(const Entry& entry) {
    return static_cast<int>(entry.file->NativeHandle());
  }

  // The name to open for the entry relative to `base`.
  static const char* NameIn(const Entry& entry) {
    return entry.request->path.c_str() + (entry.pin >= 0 ? entry.name_at : 0);
  }
  int Base(const Entry& entry) const {
    return entry.pin >= 0 ? pins_[static_cast<std::size_t>(entry.pin)].fd
                          : AT_FDCWD;
  }

  // Asks the ring to open the file of `request`, in its folder where a walk
  // found it or a list names one; true when it took the file (or failed
  // it). The file is sized once open, by the descriptor the open gave, so
  // that the size and the window are always of the one file opened.
  bool StartInRing(Entry& entry, unsigned index, const FileRequest& request) {
    if (!ring_opens_) return false;
    if (request.folder) {
      const int pin = PinFolder(request.folder, entry.read.error);
      if (pin == kNoPin) return false;
      if (pin == kPinFailed) {
        Fail(entry, FileStatus::kOpenFailed, entry.read.error);
        Done(index);
        return true;
      }
      entry.pin = pin;
      entry.name_at = request.name_at;
    } else if (const std::size_t name_at = ListNameAt(request.path);
               name_at != 0) {
      // Else each file's open would walk its whole path.
      entry.pin = PinListFolder(request.path, name_at);
      entry.name_at = name_at;
    }
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_openat(sqe, Base(entry), NameIn(entry), kReadOpenFlags, 0);
    io_uring_sqe_set_data64(sqe, Tag(index, kOpen));
    return true;
  }

  // Goes on with a file opened (or that could not be opened, for the
  // reason in the entry's error): read once it has room for its window
  // (Read), else it waits; with `in_ring`, opened by the ring, and so read
  // by it.
  void StartOpened(unsigned index, std::optional<FileStream>& file,
                   bool in_ring) {
    Entry& entry = entries_[index];
    if (!file) {
      Fail(entry, FileStatus::kOpenFailed, entry.read.error);
      Done(index);
      return;
    }
    entry.file.emplace(std::move(*file));
    entry.read.size = entry.file->Size();
    entry.want = WindowLength(entry.read.size);
    entry.in_ring = in_ring;
    if (entry.want == 0) {
      Close(entry);
      Done(index);
    } else if (waiting_head_ == waiting_.size() && HasWindowRoom(entry.want)) {
      Read(index);
    } else {
      waiting_.push_back(index);
    }
  }

  // True when a window of `want` bytes may be read into now.
  [[nodiscard]] bool HasWindowRoom(std::size_t want) const {
    return spare_.size() == depth_ || reads_wait_ ||
           window_bytes_ + want <= window_bytes_limit_;
  }

  // Reads the window of the entry `index`, sized, into a spare window: at
  // once where it is cached and its file was not opened by the ring or its
  // window is longer than kRingReadBytes, else through the ring.
  void Read(unsigned index) {
    Entry& entry = entries_[index];
    entry.window = spare_.back();
    spare_.pop_back();
    window_bytes_ += entry.want;
    if (!entry.in_ring || (!reads_wait_ && entry.want > kRingReadBytes)) {
      if (ReadCached(entry, index)) {
        Done(index);
        return;
      }
      // A read the page cache could not serve: the next wait for the disk
      // too, until the ring serves one as it is asked (Finish).
      if (entry.in_ring) SetReadsWait(true);
    }
    QueueRead(index);
  }

  // Takes the ring's open of the entry `index`: a descriptor, or a failure.
  // Allocates nothing, and so throws nothing: the entry has its window.
  void Opened(unsigned index, int res) {
    Entry& entry = entries_[index];
    if (res < 0 && !Refused(-res)) {
      Fail(entry, FileStatus::kOpenFailed, -res);
      Done(index);
      return;
    }
    if (res == -EINVAL || res == -EOPNOTSUPP) {
      ring_opens_ = false;  // the kernel will not open so
    }
    std::optional<FileStream> file =
        res >= 0
            ? FileStream::OfOpened(FileHandle(res), entry.read.error)
            : FileStream::OpenIn(Base(entry), NameIn(entry), entry.read.error);
    StartOpened(index, file, res >= 0);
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
    const int free_pin = FreePin();
    if (free_pin == kNoPin) return kNoPin;
    const std::intptr_t handle = OpenFolder(folder, error);
    if (handle == FolderChain::kNoHandle) return kPinFailed;
    const int fd = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return kNoPin;
    Pin& pin = pins_[static_cast<std::size_t>(free_pin)];
    pin.folder = folder;
    pin.fd = fd;
    pin.users = 1;
    return free_pin;
  }

  // Where the last name of a list's `path` starts, for a path of a folder
  // and a name in it; 0 for any other.
  static std::size_t ListNameAt(const PathText& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == PathText::npos) return 0;
    const std::string_view name = std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return 0;
    return slash + 1;
  }

  // The pin of the folder of a list's `path`, whose name starts at
  // `name_at`, opened now or shared with files in flight; kNoPin where the
  // reader holds all it may or the folder cannot be opened, and the file
  // is then opened by its path, to its own error.
  int PinListFolder(const PathText& path, std::size_t name_at) {
    const std::string_view folder = std::string_view(path).substr(0, name_at);
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      Pin& pin = pins_[i];
      if (pin.fd >= 0 && !pin.folder && pin.files < kListPinFiles &&
          pin.path == folder) {
        ++pin.users;
        ++pin.files;
        return static_cast<int>(i);
      }
    }
    const int free_pin = FreePin();
    if (free_pin == kNoPin) return kNoPin;
    Pin& pin = pins_[static_cast<std::size_t>(free_pin)];
    pin.path.assign(folder);
    pin.fd = ::open(pin.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (pin.fd < 0) return kNoPin;
    pin.users = pin.files = 1;
    return free_pin;
  }

  // A pin with no folder, once those no entry uses are closed; kNoPin
  // where every one is in use.
  int FreePin() {
    int free_pin = kNoPin;
    for (std::size_t i = 0; i < pins_.size(); ++i) {
      if (pins_[i].fd >= 0 && pins_[i].users == 0) Close(pins_[i]);
      if (pins_[i].fd < 0) free_pin = static_cast<int>(i);
    }
    return free_pin;
  }

  // Closes the descriptor of a pin no entry uses.
  static void Close(Pin& pin) {
    ::close(pin.fd);
    pin.folder = FolderRef{};
    pin.fd = -1;
  }

  // Lets go of the entry's folder; the reader keeps a walk's open for the
  // next file in it until it needs the room, a list's only while files
  // opened in it are in flight, so that a list's name is always looked up
  // in a folder its path led to a moment before.
  void Unpin(Entry& entry) {
    if (entry.pin < 0) return;
    Pin& pin = pins_[static_cast<std::size_t>(entry.pin)];
    if (--pin.users == 0 && !pin.folder) Close(pin);
    entry.pin = -1;
  }

  // Hands the finished entry `index` on, and frees it and its window.
  void HandOn(unsigned index) {
    Entry& entry = entries_[index];
    const std::uint8_t* window =
        entry.window != nullptr ? entry.window->data() : nullptr;
    (*finishing_)(
        {entry.tag, entry.read, std::span(window, entry.read.length)});
    if (entry.window != nullptr) {
      // Last in, first out: the window most likely still in cache.
      spare_.push_back(entry.window);
      entry.window = nullptr;
      window_bytes_ -= entry.want;
    }
    free_.push_back(index);
    if (counting_) {
      shared_->disk_files.fetch_sub(1, std::memory_order_relaxed);
    }
    ++handed_;
  }

  // Finishes the entry `index`: handed on at once while Finish runs, else
  // by the next Finish.
  void Done(unsigned index) {
    Unpin(entries_[index]);
    if (finishing_ != nullptr) {
      HandOn(index);
    } else {
      done_.push_back(index);
    }
  }

  // Reads what the page cache holds of the window without waiting; true
  // when that finished the file.
  bool ReadCached(Entry& entry, unsigned index) {
    iovec window{Window(index), entry.want};
    const ssize_t got = ::preadv2(Descriptor(entry), &window, 1, 0, RWF_NOWAIT);
    if (got < 0 && errno == EOPNOTSUPP) {
      // A file system that cannot say: read it as FileStream does.
      entry.read.length =
          entry.file->Read(Window(index), entry.want, entry.read.error);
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

  // Takes every completion the ring holds.
  void Drain() {
    io_uring_cqe* cqe = nullptr;
    unsigned head = 0;
    unsigned seen = 0;
    io_uring_for_each_cqe(&ring_, head, cqe) {
      ++seen;
      Completed(cqe->user_data, cqe->res);
    }
    io_uring_cq_advance(&ring_, seen);
  }

  // Takes a completion of the ring a step further.
  void Completed(std::uint64_t data, int res) {
    const auto kind = static_cast<Kind>(data & ((1U << kKindBits) - 1));
    const auto index = static_cast<unsigned>(data >> kKindBits);
    switch (kind) {
      case kRead:
        --reads_in_ring_;
        KernelWrote(Window(index) + entries_[index].read.length, res);
        if (Advance(index, res)) Done(index);
        break;
      case kOpen:
        Opened(index, res);
        break;
      case kClose:
        --closing_;
        break;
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
      Submit(false);
      sqe = io_uring_get_sqe(&ring_);
    }
    return sqe;
  }

  // Asks the ring for the rest of the entry's window.
  void QueueRead(unsigned index) {
    Entry& entry = entries_[index];
    io_uring_sqe* sqe = Sqe();
    io_uring_prep_read(sqe, Descriptor(entry),
                       Window(index) + entry.read.length,
                       static_cast<unsigned>(entry.want - entry.read.length),
                       entry.read.length);
    io_uring_sqe_set_data64(sqe, Tag(index, kRead));
    ++reads_in_ring_;
    ++reads_unsubmitted_;
  }

  // Submits what is queued and, with `wait`, waits for a completion.
  void Submit(bool wait) {
    int result = 0;
    do {
      result =
          wait ? io_uring_submit_and_wait(&ring_, 1) : io_uring_submit(&ring_);
    } while (result == -EINTR);
    if (result >= 0) reads_unsubmitted_ = 0;
  }

  // Whether this reader's reads wait for the disk, from now on.
  void SetReadsWait(bool wait) {
    if (wait == reads_wait_) return;
    reads_wait_ = wait;
    if (wait) {
      shared_->waiting_readers.fetch_add(1, std::memory_order_relaxed);
    } else {
      shared_->waiting_readers.fetch_sub(1, std::memory_order_relaxed);
    }
    Count();
  }

  // Counts the files in flight among the group's while some reader's reads
  // wait, and stops when none does. Invariant: while `counting_`, each of
  // the reader's files in flight is counted in `disk_files` once; else
  // none is.
  void Count() {
    const bool count =
        shared_->waiting_readers.load(std::memory_order_relaxed) != 0;
    if (count == counting_) return;
    counting_ = count;
    const auto in_flight = static_cast<unsigned>(depth_ - free_.size());
    if (count) {
      shared_->disk_files.fetch_add(in_flight, std::memory_order_relaxed);
    } else {
      shared_->disk_files.fetch_sub(in_flight, std::memory_order_relaxed);
    }
  }

  bool Fail(Entry& entry, FileStatus status, int error) {
    Close(entry);
    entry.read = WindowRead{status, error, 0, 0};
    return true;
  }

  // Closes the entry's file, if open: through the ring, with its next
  // submission or at the reader's end, where it opens files.
  bool Close(Entry& entry) {
    if (!entry.file) return true;
    if (ring_opens_) {
      io_uring_sqe* sqe = Sqe();
      io_uring_prep_close(sqe, static_cast<int>(entry.file->Release()));
      io_uring_sqe_set_data64(sqe, Tag(0, kClose));
      ++closing_;
    }
    entry.file.reset();
    return true;
  }

  const unsigned depth_;
  const std::size_t window_bytes_limit_;
  io_uring ring_{};
  bool ready_ = false;
  bool ring_opens_ = false;  // files opened and closed through the ring
  unsigned closing_ = 0;     // closes asked of the ring, not yet complete
  std::vector<Entry> entries_;
  std::vector<unsigned> free_;  // entries not in flight
  std::vector<unsigned> done_;  // entries finished, not yet handed on
  // Entries sized, waiting for room to read, oldest first from the head.
  std::vector<unsigned> waiting_;
  std::size_t waiting_head_ = 0;
  // The windows, one for each entry: the group's, or these of its own.
  std::unique_ptr<WindowBuffer[]> own_windows_;
  Shared own_shared_;
  Shared* shared_;
  std::vector<WindowBuffer*> spare_;  // of no entry; the last freed taken first
  std::size_t window_bytes_ = 0;      // the lengths read into windows held
  unsigned reads_in_ring_ = 0;        // reads asked of the ring, not complete
  unsigned reads_unsubmitted_ = 0;    // of those, the ones not yet submitted
  bool reads_wait_ = false;           // some submitted waited for the disk
  // While Finish runs, what it hands finished files to, and how many.
  const Finished* finishing_ = nullptr;
  unsigned handed_ = 0;
  bool counting_ = false;  // its files count among the group's
  std::array<Pin, kPinnedFolders> pins_;
};

// Files in flight for each of `readers` readers together: each holds a
// descriptor, and all the readers' together must stay within the limit, or
// opens fail for want of one. 1 or less: one file at a time.
rlim_t ReaderDepth(unsigned readers) {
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
    const rlim_t folders = FileReader::kHeldFolders + kPinnedFolders;
    depth = std::min<rlim_t>(depth, each > folders ? each - folders : 0);
  }
  return depth;
}

// The reader for one of `readers`, into `windows` (its own where nullptr),
// with what its group shares (nothing where nullptr).
std::unique_ptr<FileReader> MakeReader(unsigned readers, rlim_t depth,
                                       WindowBuffer* windows, Shared* shared) {
  const bool borrow = readers > OneAtATimeReader::kBorrowingReaders;
  if (depth <= 1) return std::make_unique<OneAtATimeReader>(borrow);
  auto uring = std::make_unique<UringReader>(
      static_cast<unsigned>(depth),
      std::clamp(kBatchWindowBytes / std::max(readers, 1u), kLeastWindowBytes,
                 kMostWindowBytes),
      windows, shared);
  if (uring->SetUp()) return uring;
  return std::make_unique<OneAtATimeReader>(borrow);
}

// Readers whose windows are one block, made with the group, and who count
// their files that wait for the disk together. Invariant: the block has
// `depth_` windows for each of `readers_` readers, the n-th made taking the
// n-th share; a reader made past them has windows of its own.
class UringGroup final : public ReaderGroup {
 public:
  UringGroup(unsigned readers, bool leave_to_exit)
      : readers_(std::max(readers, 1u)), depth_(ReaderDepth(readers_)) {
    shared_.leave_to_exit = leave_to_exit;
    if (depth_ > 1) {
      count_ = std::size_t{readers_} * depth_;
      windows_ = Left().TakeWindows(count_);
      if (windows_ == nullptr) windows_ = MapWindows(count_);
    } else {
      (void)Left().TakeWindows(0);
    }
  }
  ~UringGroup() override {
    if (windows_ == nullptr) return;
    if (!shared_.leave_to_exit || !Left().KeepWindows(windows_, count_)) {
      ::munmap(windows_, count_ * sizeof(WindowBuffer));
    }
  }
  UringGroup(const UringGroup&) = delete;
  UringGroup& operator=(const UringGroup&) = delete;

  std::unique_ptr<FileReader> Create() override {
    WindowBuffer* windows = nullptr;
    if (windows_ != nullptr) {
      const unsigned share = made_.fetch_add(1, std::memory_order_relaxed);
      if (share < readers_) windows = windows_ + std::size_t{share} * depth_;
    }
    return MakeReader(readers_, depth_, windows, &shared_);
  }

 private:
  const unsigned readers_;
  const rlim_t depth_;
  WindowBuffer* windows_ = nullptr;
  std::size_t count_ = 0;
  std::atomic<unsigned> made_{0};
  Shared shared_;
};

}  // namespace

std::unique_ptr<FileReader> FileReader::Create(unsigned readers) {
  return MakeReader(readers, ReaderDepth(readers), nullptr, nullptr);
}

std::unique_ptr<ReaderGroup> ReaderGroup::Make(unsigned readers,
                                               bool leave_to_exit) {
  return std::make_unique<UringGroup>(readers, leave_to_exit);
}

}  // namespace quickfp
