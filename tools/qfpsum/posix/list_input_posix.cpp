// Bytes read in order on POSIX: open(2) and read(2).
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "list_input.h"
#include "retry_posix.h"

namespace quickfp {

// Opens a list, or takes standard input, and reads it through one descriptor, with a timed wait
// for a caller that must not block in the read. A failed open or read gives an empty optional and
// its errno value in `error`.
std::optional<ListInput> ListInput::Open(const NativeChar* path, int& error) {
  const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  return ListInput(FileHandle(fd));
}

ListInput ListInput::StandardInput() { return ListInput(STDIN_FILENO); }

bool ListInput::IsRegularFile(const NativeChar* path) {
  struct stat file = {};
  return ::stat(path, &file) == 0 && S_ISREG(file.st_mode);
}

bool ListsSkipByteOrderMark() { return false; }

std::optional<std::size_t> ListInput::Read(char* buffer, std::size_t count,
                                           int& error) {
  const ssize_t got = RetryOnInterrupt(
      [&] { return ::read(static_cast<int>(handle_), buffer, count); });
  // A count of 0 is the end of the input, distinct from the empty optional of a failure.
  if (got >= 0) return static_cast<std::size_t>(got);
  error = errno;
  return std::nullopt;
}

// False only when the time runs out with nothing ready; a signal restarts the wait.
bool ListInput::AwaitBytes(int milliseconds) {
  pollfd ready = {static_cast<int>(handle_), POLLIN, 0};
  for (;;) {
    const int count = ::poll(&ready, 1, milliseconds);
    if (count < 0 && errno == EINTR) continue;
    // Bytes, the end, a fault the read will meet, or a file always ready.
    return count != 0;
  }
}

}  // namespace quickfp
