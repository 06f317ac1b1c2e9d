// Reads the windows of files for one worker of a batch, as many at once as
// the OS lets it have in flight.
#ifndef QUICKFP_FILE_READER_H_
#define QUICKFP_FILE_READER_H_

#include <quickfp/fingerprint.h>
#include <quickfp/native_text.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "file_request.h"
#include "file_window.h"

namespace quickfp {

/// A read that has finished: whose, what came of it, and the window.
struct FinishedRead {
  std::uint64_t tag;                     ///< as Start was given it
  WindowRead read;                       ///< the status, size and length
  std::span<const std::uint8_t> window;  ///< valid during the callback
};

/// Reads windows, each opened, sized, read and closed as ReadWindow does.
class FileReader {
 public:
  /// Called with each read that finishes; must not throw, since a reader
  /// may call it amid the completions it takes.
  using Finished = std::function<void(const FinishedRead&)>;

  /// The best reader the OS allows for one of `readers` that run at once:
  /// many files in flight through io_uring on Linux where the kernel lets
  /// the process have a ring, as many as leave the readers together within
  /// the process's limit of open files; else one file at a time.
  static std::unique_ptr<FileReader> Create(unsigned readers);
  virtual ~FileReader() = default;
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  /// True when another file can start.
  [[nodiscard]] virtual bool HasRoom() const = 0;
  /// True while a file is in flight.
  [[nodiscard]] virtual bool Busy() const = 0;
  /// True when a file has finished and Finish need not wait.
  [[nodiscard]] virtual bool HasFinished() const = 0;
  /// Starts the file of `request`, which must stay as it is until it
  /// finishes.
  virtual void Start(const FileRequest& request, std::uint64_t tag) = 0;
  /// Waits until at least one file in flight has finished, and hands every
  /// finished one to `finished`.
  virtual void Finish(const Finished& finished) = 0;

  /// Folders a reader holds open for the files of a walk.
  static constexpr std::size_t kHeldFolders = 4;

 protected:
  /// Opens the file of `request` in this reader's thread.
  std::optional<FileStream> Open(const FileRequest& request, int& error) {
    return OpenRequested(folders_, request, error);
  }
  /// The handle of `folder` as this reader's FolderChain opens it, valid
  /// until the reader's next open.
  std::intptr_t OpenFolder(const FolderRef& folder, int& error) {
    return folders_.Open(folder, error);
  }

 private:
  FolderChain folders_{kHeldFolders};
};

/// What the readers of one batch share: their windows, made in one block
/// before the first file is opened, and how many of their files wait for
/// the disk together. It outlives every reader it made.
class ReaderGroup {
 public:
  /// A group for `readers` readers that run at once. With `leave_to_exit`
  /// what the readers hold is left as it is at the end (their rings stay
  /// mapped, the block of windows is kept): the next group of the process
  /// reuses or frees it, else the process's exit reclaims it; without it,
  /// the group frees everything once, at its end.
  static std::unique_ptr<ReaderGroup> Make(unsigned readers,
                                           bool leave_to_exit = false);
  virtual ~ReaderGroup() = default;
  ReaderGroup() = default;
  ReaderGroup(const ReaderGroup&) = delete;
  ReaderGroup& operator=(const ReaderGroup&) = delete;

  /// The best reader for one of the group's threads, as FileReader::Create
  /// gives it; called from any thread.
  virtual std::unique_ptr<FileReader> Create() = 0;
};

/// One file at a time, with the plain calls of ReadWindow.
class OneAtATimeReader final : public FileReader {
 public:
  /// Past this many readers in a batch, each borrows its window for the
  /// length of one file: of many threads few are at work at once.
  static constexpr unsigned kBorrowingReaders = 64;

  /// A reader with a window of its own, or, with `borrow_windows`, one that
  /// takes a window from the process's spare ones for each file.
  explicit OneAtATimeReader(bool borrow_windows = false);
  [[nodiscard]] bool HasRoom() const override { return !request_; }
  [[nodiscard]] bool Busy() const override { return request_ != nullptr; }
  [[nodiscard]] bool HasFinished() const override {
    return request_ != nullptr;
  }
  /// Reads the file at once. Throws std::bad_alloc when a window, or a
  /// folder on the way to the file, cannot be had.
  void Start(const FileRequest& request, std::uint64_t tag) override;
  void Finish(const Finished& finished) override;

 private:
  const FileRequest* request_ = nullptr;
  std::uint64_t tag_ = 0;
  WindowRead read_;
  bool borrows_;
  std::unique_ptr<WindowBuffer> window_;  // borrowed only while a file is
};

}  // namespace quickfp

#endif  // QUICKFP_FILE_READER_H_
