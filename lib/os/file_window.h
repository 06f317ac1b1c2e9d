// The window of one file, read as the fingerprint reads it.
#ifndef QUICKFP_FILE_WINDOW_H_
#define QUICKFP_FILE_WINDOW_H_

#include <quickfp/batch.h>
#include <quickfp/fingerprint.h>
#include <quickfp/native_text.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "file_stream.h"

namespace quickfp {

/// Storage for a window, on a page of its own: the kernel's copy into a
/// buffer not aligned to a cache line costs a run a fifth more system time.
struct alignas(4096) WindowBuffer : std::array<std::uint8_t, SampleWindow> {};

/// What reading a file's window gave.
struct WindowRead {
  FileStatus status = FileStatus::kOk;
  int error = 0;           ///< the OS's code for kOpenFailed and kReadFailed
  std::int64_t size = 0;   ///< the file's size, for kOk
  std::size_t length = 0;  ///< the bytes of the window read, for kOk
};

/// Opens the file at the NUL-terminated `path`, takes its size, reads its
/// window into `window` and closes it.
WindowRead ReadWindow(const NativeChar* path,
                      std::span<std::uint8_t, SampleWindow> window);

/// ReadWindow of a file already opened, or not opened (nothing) for the
/// OS's reason `error`.
WindowRead ReadWindow(const std::optional<FileStream>& file, int error,
                      std::span<std::uint8_t, SampleWindow> window);

}  // namespace quickfp

#endif  // QUICKFP_FILE_WINDOW_H_
