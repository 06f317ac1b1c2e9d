// The reader that takes one file at a time, on every platform.
#include "file_reader.h"

#include <mutex>
#include <vector>

namespace quickfp {

namespace {

// Windows a borrowing reader gave back, for the next one to take: the peak
// is the files being read at once, not the threads.
class SpareWindows {
 public:
  SpareWindows() { spare_.reserve(kKept); }

  std::unique_ptr<WindowBuffer> Take() {
    {
      const std::lock_guard lock(mutex_);
      if (!spare_.empty()) {
        std::unique_ptr<WindowBuffer> window = std::move(spare_.back());
        spare_.pop_back();
        return window;
      }
    }
    return std::make_unique_for_overwrite<WindowBuffer>();
  }

  // Allocates nothing: past the room reserved, the window is freed.
  void Give(std::unique_ptr<WindowBuffer> window) noexcept {
    const std::lock_guard lock(mutex_);
    if (spare_.size() < spare_.capacity()) spare_.push_back(std::move(window));
  }

 private:
  static constexpr std::size_t kKept = 256;
  std::mutex mutex_;
  std::vector<std::unique_ptr<WindowBuffer>> spare_;
};

SpareWindows& Spares() {
  static SpareWindows spares;
  return spares;
}

}  // namespace

OneAtATimeReader::OneAtATimeReader(bool borrow_windows)
    : borrows_(borrow_windows) {
  if (!borrows_) window_ = std::make_unique<WindowBuffer>();
}

// The file is read here, not in Finish: what can run out of memory (the
// window, the folders on the way to the file) fails the start, which the
// batch takes as that file's failure, and Finish throws nothing.
void OneAtATimeReader::Start(const FileRequest& request, std::uint64_t tag) {
  if (borrows_) window_ = Spares().Take();
  int error = 0;
  const std::optional<FileStream> file = Open(request, error);
  read_ = ReadWindow(file, error, *window_);
  request_ = &request;
  tag_ = tag;
}

void OneAtATimeReader::Finish(const Finished& finished) {
  if (request_ == nullptr) return;
  request_ = nullptr;
  finished({tag_, read_, std::span(window_->data(), read_.length)});
  if (borrows_) Spares().Give(std::move(window_));
}

}  // namespace quickfp
