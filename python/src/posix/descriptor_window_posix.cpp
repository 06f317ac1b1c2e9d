// The window of an open descriptor on POSIX: a duplicate read with
// pread(2), its shared position put back after the sizing's lseek(2).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor_window.h"

namespace quickfp::python {

WindowRead ReadDescriptorWindow(int descriptor,
                                std::span<std::uint8_t, SampleWindow> window) {
  const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) {
    WindowRead failed;
    failed.status = FileStatus::kOpenFailed;
    failed.error = errno;
    return failed;
  }
  // A device is sized by a seek to its end, which moves the position the
  // duplicate shares with `descriptor`; none for a pipe or a terminal.
  const off_t position = ::lseek(duplicate, 0, SEEK_CUR);
  int error = 0;
  const std::optional<FileStream> file =
      FileStream::OfOpened(FileHandle(duplicate), error);
  WindowRead read = ReadWindow(file, error, window);
  if (position >= 0) ::lseek(descriptor, position, SEEK_SET);
  return read;
}

}  // namespace quickfp::python
