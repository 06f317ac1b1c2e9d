// Standard output and standard error on POSIX: descriptors 1 and 2, write(2).
#include <unistd.h>

#include <cerrno>

#include "retry_posix.h"
#include "standard_streams.h"

namespace quickfp {

namespace {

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
    const int error = WriteStandard(StandardStream::kOutput, bytes);
    if (error == 0) return std::nullopt;
    return MessageOfErrno(error);
  }
};

}  // namespace

int WriteStandard(StandardStream stream, std::string_view bytes) noexcept {
  const int fd =
      stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    const ssize_t done = RetryOnInterrupt(
        [&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (done < 0) return errno;
    if (done == 0) return EIO;  // no progress: never spin
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return 0;
}

OutputSink& StandardOutputSink() {
  static DescriptorSink sink;
  return sink;
}

void WriteStandardError(NativeStringView report) noexcept {
  WriteStandard(StandardStream::kError, report);
  WriteStandard(StandardStream::kError, "\r\n");
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace quickfp
