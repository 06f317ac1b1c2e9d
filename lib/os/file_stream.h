// A file opened read-only while others may read and write it.
#ifndef QUICKFP_FILE_STREAM_H_
#define QUICKFP_FILE_STREAM_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "file_handle.h"

namespace quickfp {

/// An open file, read from its start; closed when the object goes.
class FileStream {
 public:
  /// Opens the existing file at the NUL-terminated `path` for reading, or
  /// gives nothing when it cannot be opened or is a directory, with the OS's
  /// code for it in `error`.
  static std::optional<FileStream> Open(const NativeChar* path, int& error);
  /// Open for the NUL-terminated `name` in the open folder `folder` (as
  /// FolderChain gives it), not found anywhere else.
  static std::optional<FileStream> OpenIn(std::intptr_t folder,
                                          const NativeChar* name, int& error);
  /// The stream of `file`, opened as OpenIn opens (POSIX), or nothing for a
  /// directory or a file that cannot be sized, with `error`.
  static std::optional<FileStream> OfOpened(FileHandle file, int& error);
  FileStream(FileStream&& other) noexcept = default;
  FileStream& operator=(FileStream&&) = delete;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  /// The file's size in bytes; 0 for a file that has no end to seek to.
  [[nodiscard]] std::int64_t Size() const { return size_; }
  /// Reads up to `count` bytes from offset 0 into `buffer` and returns how
  /// many it read: fewer at the file's end, or with the OS's code in `error`
  /// when a read failed.
  std::size_t Read(std::uint8_t* buffer, std::size_t count, int& error) const;
  /// The OS's handle of the file (a descriptor on POSIX), for reads the
  /// stream does not make itself; it stays the stream's to close.
  [[nodiscard]] std::intptr_t NativeHandle() const { return file_.Get(); }
  /// Gives the handle up, for the caller to close.
  [[nodiscard]] std::intptr_t Release() noexcept { return file_.Release(); }

 private:
  FileStream(FileHandle file, std::int64_t size)
      : file_(std::move(file)), size_(size) {}

  FileHandle file_;
  std::int64_t size_;
};

}  // namespace quickfp

#endif  // QUICKFP_FILE_STREAM_H_
