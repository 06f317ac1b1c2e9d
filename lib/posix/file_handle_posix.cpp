// Closing a file's handle on POSIX: close(2).
#include <unistd.h>

#include "file_handle.h"

namespace quickfp {

void FileHandle::Close() noexcept {
  // Never retried: after EINTR the descriptor is closed all the same.
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

}  // namespace quickfp
