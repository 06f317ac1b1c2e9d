// The file stream on POSIX: openat(2), fstat(2), lseek(2) and pread(2).
#include <fcntl.h>
#include <quickfp/exceptions.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file_stream.h"
#include "open_flags_posix.h"
#include "retry_posix.h"

namespace quickfp {

std::optional<FileStream> FileStream::Open(const NativeChar* path, int& error) {
  return OpenIn(AT_FDCWD, path, error);
}

std::optional<FileStream> FileStream::OpenIn(std::intptr_t folder,
                                             const NativeChar* name,
                                             int& error) {
  const int fd = ::openat(static_cast<int>(folder), name, kReadOpenFlags);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  return OfOpened(FileHandle(fd), error);
}

std::optional<FileStream> FileStream::OfOpened(FileHandle file, int& error) {
  const int fd = static_cast<int>(file.Get());
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory is no file to read, as on Windows, where it fails to open.
    error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    return std::nullopt;
  }
  if (S_ISREG(st.st_mode)) return FileStream(std::move(file), st.st_size);
  // A device may have an end to seek to; a FIFO or a terminal has none.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  return FileStream(std::move(file), end < 0 ? 0 : end);
}

std::size_t FileStream::Read(std::uint8_t* buffer, std::size_t count,
                             int& error) const {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = RetryOnInterrupt([&] {
      return ::pread(static_cast<int>(file_.Get()), buffer + done, count - done,
                     static_cast<off_t>(done));
    });
    if (got < 0) error = errno;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace quickfp
