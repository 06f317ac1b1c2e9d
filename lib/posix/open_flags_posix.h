// How the library opens a file to read it.
#ifndef QUICKFP_OPEN_FLAGS_POSIX_H_
#define QUICKFP_OPEN_FLAGS_POSIX_H_

#include <fcntl.h>

namespace quickfp {

/// Read-only, never waiting for a FIFO's writer or taking a terminal as the
/// controlling one, and kept from programs the process starts.
constexpr int kReadOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;

}  // namespace quickfp

#endif  // QUICKFP_OPEN_FLAGS_POSIX_H_
