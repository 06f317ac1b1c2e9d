// Closing a file's handle on Windows: CloseHandle.
#include <windows.h>

#include "file_handle.h"

namespace quickfp {

void FileHandle::Close() noexcept {
  if (handle_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

}  // namespace quickfp
