// A system call retried while a signal interrupts it (EINTR).
#ifndef QUICKFP_RETRY_POSIX_H_
#define QUICKFP_RETRY_POSIX_H_

#include <cerrno>

namespace quickfp {

/// Calls `call` until it returns anything but a negative result with errno
/// EINTR, and returns that; errno stays as the last call left it.
template <typename Call>
auto RetryOnInterrupt(Call&& call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace quickfp

#endif  // QUICKFP_RETRY_POSIX_H_
