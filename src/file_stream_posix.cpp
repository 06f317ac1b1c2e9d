// The file stream on POSIX: open(2), fstat(2), lseek(2) and pread(2).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "exceptions.h"
#include "file_stream.h"

namespace quickfp {

FileStream::FileStream(const NativeChar* path) {
  // Never wait for a FIFO's writer or take a terminal as controlling one.
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw EFOpenError();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory is no file to read, as on Windows, where it fails to open.
    ::close(fd);
    throw EFOpenError();
  }
  handle_ = fd;
  if (S_ISREG(st.st_mode)) {
    size_ = st.st_size;
  } else {
    // A device may have an end to seek to; a FIFO or a terminal has none.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    size_ = end < 0 ? 0 : end;
  }
}

FileStream::~FileStream() { ::close(static_cast<int>(handle_)); }

void FileStream::ReadExactly(std::uint8_t* buffer, std::size_t count) const {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(static_cast<int>(handle_), buffer + done,
                                count - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw EReadError();
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace quickfp
