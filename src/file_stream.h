// A file opened read-only while others may read and write it.
#ifndef QUICKFP_FILE_STREAM_H_
#define QUICKFP_FILE_STREAM_H_

#include <cstddef>
#include <cstdint>

#include "native_text.h"

namespace quickfp {

/// An open file, read from its start; closed when the object goes.
class FileStream {
 public:
  /// Opens the existing file at the NUL-terminated `path` for reading;
  /// throws EFOpenError.
  explicit FileStream(const NativeChar* path);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  /// The file's size in bytes; 0 for a file that has no end to seek to.
  [[nodiscard]] std::int64_t Size() const { return size_; }
  /// Reads exactly `count` bytes from offset 0 into `buffer`; throws
  /// EReadError when fewer can be had.
  void ReadExactly(std::uint8_t* buffer, std::size_t count) const;

 private:
  std::intptr_t handle_;
  std::int64_t size_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_FILE_STREAM_H_
