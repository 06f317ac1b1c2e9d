// Standard output and standard error on POSIX: descriptors 1 and 2, write(2).
#include <unistd.h>

#include <cerrno>

#include "standard_streams.h"

namespace quickfp {

namespace {

// Writes all of `bytes` to `fd`: 0, or the errno that stopped it. A write
// that makes no progress is EIO, so that it never spins.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    if (done == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

// Maps errno onto the message table where a code means the same; any other
// errno is shown as its own number, never looked up.
MessageText MessageOfErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return InOutErrorMessage(kDiskFull);
    case EACCES:
    case EPERM:
      return InOutErrorMessage(kAccessDenied);
    case EMFILE:
    case ENFILE:
      return InOutErrorMessage(kTooManyOpenFiles);
    case EBADF:
      return InOutErrorMessage(kNoHandle);
    case EPIPE:
      return InOutErrorMessage(kBrokenPipe);
    default:
      return UnlistedErrorMessage(error);
  }
}

class DescriptorSink final : public OutputSink {
 public:
  OutputKind Kind() override {
    if (::isatty(STDOUT_FILENO)) return OutputKind::kConsole;
    return errno == EBADF ? OutputKind::kNone : OutputKind::kStream;
  }

  std::optional<MessageText> Write(std::string_view bytes) override {
    const int error = WriteAll(STDOUT_FILENO, bytes);
    if (error == 0) return std::nullopt;
    return MessageOfErrno(error);
  }
};

}  // namespace

OutputSink& StandardOutputSink() {
  static DescriptorSink sink;
  return sink;
}

void WriteStandardError(NativeStringView report) noexcept {
  WriteAll(STDERR_FILENO, report);
  WriteAll(STDERR_FILENO, "\r\n");
}

}  // namespace quickfp
