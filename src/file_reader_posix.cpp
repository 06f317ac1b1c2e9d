// The reader on Linux: io_uring keeps many opens and reads in flight, which
// is what a cold page cache wants; without a ring, one file at a time.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "file_reader.h"

namespace quickfp {

namespace {

// Files in flight for one worker.
constexpr unsigned kDepth = 32;

class UringReader final : public FileReader {
 public:
  UringReader() : entries_(kDepth), windows_(kDepth) {
    for (unsigned i = 0; i < kDepth; ++i) free_.push_back(kDepth - 1 - i);
  }
  ~UringReader() override {
    if (ready_) io_uring_queue_exit(&ring_);
  }

  // Sets up the ring; false where the kernel has no io_uring or refuses this
  // process one.
  bool SetUp() {
    ready_ = io_uring_queue_init(kDepth, &ring_, 0) == 0;
    return ready_;
  }
  UringReader(const UringReader&) = delete;
  UringReader& operator=(const UringReader&) = delete;

  [[nodiscard]] bool HasRoom() const override { return !free_.empty(); }
  [[nodiscard]] bool Busy() const override { return free_.size() < kDepth; }

  void Start(const NativeChar* path, std::uint64_t tag) override {
    const unsigned index = free_.back();
    free_.pop_back();
    entries_[index] = Entry{tag, -1, 0, {}};
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
    // As FileStream opens: never wait for a FIFO's writer.
    io_uring_prep_openat(sqe, AT_FDCWD, path,
                         O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    io_uring_sqe_set_data64(sqe, index);
  }

  void Finish(const Finished& finished) override {
    int submitted = 0;
    do {
      submitted = io_uring_submit_and_wait(&ring_, 1);
    } while (submitted == -EINTR);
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
      finished({entry.tag, entry.read,
                std::span(windows_[index].data(), entry.read.length)});
      free_.push_back(index);
    }
    done_.clear();
  }

 private:
  struct Entry {
    std::uint64_t tag;
    int fd;            // -1 until the open has finished
    std::size_t want;  // the window's length
    WindowRead read;
  };

  // Takes the result `res` of the entry's open or read a step further and
  // queues its next step; true when the entry has finished.
  bool Advance(unsigned index, int res) {
    Entry& entry = entries_[index];
    WindowRead& read = entry.read;
    if (entry.fd < 0) {
      if (res < 0) return Fail(entry, FileStatus::kOpenFailed, -res);
      entry.fd = res;
      struct stat st {};
      if (::fstat(entry.fd, &st) != 0) {
        return Fail(entry, FileStatus::kOpenFailed, errno);
      }
      if (S_ISDIR(st.st_mode)) {
        return Fail(entry, FileStatus::kOpenFailed, EISDIR);
      }
      if (S_ISREG(st.st_mode)) {
        read.size = st.st_size;
      } else {
        const off_t end = ::lseek(entry.fd, 0, SEEK_END);
        read.size = end < 0 ? 0 : end;
      }
      entry.want = WindowLength(read.size);
    } else if (res == -EINTR || res == -EAGAIN) {
      // Asked again below.
    } else if (res < 0) {
      return Fail(entry, FileStatus::kReadFailed, -res);
    } else if (res == 0) {
      return Fail(entry, FileStatus::kShortFile, 0);
    } else {
      read.length += static_cast<std::size_t>(res);
    }
    if (read.length == entry.want) {
      Close(entry);
      return true;
    }
    // The rest of the window, from where the last read stopped.
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
    io_uring_prep_read(sqe, entry.fd, windows_[index].data() + read.length,
                       static_cast<unsigned>(entry.want - read.length),
                       read.length);
    io_uring_sqe_set_data64(sqe, index);
    return false;
  }

  bool Fail(Entry& entry, FileStatus status, int error) {
    Close(entry);
    entry.read = WindowRead{status, error, 0, 0};
    return true;
  }

  static void Close(Entry& entry) {
    if (entry.fd >= 0) ::close(entry.fd);
    entry.fd = -1;
  }

  io_uring ring_{};
  bool ready_ = false;
  std::vector<Entry> entries_;
  std::vector<std::array<std::uint8_t, SampleWindow>> windows_;
  std::vector<unsigned> free_;  // entries not in flight
  std::vector<unsigned> done_;  // entries finished in this round
};

}  // namespace

std::unique_ptr<FileReader> FileReader::Create() {
  auto uring = std::make_unique<UringReader>();
  if (uring->SetUp()) return uring;
  return std::make_unique<OneAtATimeReader>();
}

}  // namespace quickfp
