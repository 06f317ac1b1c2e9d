// Standard output on POSIX: file descriptor 1 and write(2).
#include <unistd.h>

#include <cerrno>

#include "messages.h"
#include "output.h"

namespace quickfp {

namespace {

// Maps errno onto the message table where a code means the same; any other
// errno is shown as its own number, never looked up.
OutputFault FaultFromErrno(int error) {
  int code = 0;
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      code = 101;
      break;
    case EACCES:
    case EPERM:
      code = 5;
      break;
    case EMFILE:
    case ENFILE:
      code = 4;
      break;
    case EBADF:
      code = 105;
      break;
    case EPIPE:
      code = 232;
      break;
    default:
      return {error, UnlistedErrorMessage(error)};
  }
  return {code, InOutErrorMessage(code)};
}

class DescriptorSink final : public OutputSink {
 public:
  OutputKind Kind() override {
    if (::isatty(STDOUT_FILENO)) return OutputKind::kConsole;
    return errno == EBADF ? OutputKind::kNone : OutputKind::kStream;
  }

  std::optional<OutputFault> Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t done = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (done < 0) {
        if (errno == EINTR) continue;
        return FaultFromErrno(errno);
      }
      if (done == 0) return FaultFromErrno(EIO);  // no progress: never spin
      bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return std::nullopt;
  }
};

}  // namespace

OutputSink& StandardOutputSink() {
  static DescriptorSink sink;
  return sink;
}

}  // namespace quickfp
