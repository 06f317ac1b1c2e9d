// The one owner of an open file of the OS: a descriptor on POSIX, a HANDLE
// on Windows, closed when its owner goes.
#ifndef QUICKFP_FILE_HANDLE_H_
#define QUICKFP_FILE_HANDLE_H_

#include <cstdint>
#include <utility>

namespace quickfp {

/// An open file's handle, closed when the object goes; moves, never copies.
class FileHandle {
 public:
  /// The OS's handle as an integer: a descriptor, or a HANDLE's bits.
  using Native = std::intptr_t;
  /// No handle: -1, which is also Windows' INVALID_HANDLE_VALUE.
  static constexpr Native kNone = -1;

  FileHandle() = default;
  /// Takes `handle` over, to close it.
  explicit FileHandle(Native handle) noexcept : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, kNone)) {}
  FileHandle& operator=(FileHandle&&) = delete;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  /// The handle, still this object's to close; kNone for none.
  [[nodiscard]] Native Get() const { return handle_; }
  /// Gives the handle up, for the caller to close.
  [[nodiscard]] Native Release() noexcept {
    return std::exchange(handle_, kNone);
  }

 private:
  /// Closes the handle, if any (close(2), CloseHandle).
  void Close() noexcept;

  Native handle_ = kNone;
};

}  // namespace quickfp

#endif  // QUICKFP_FILE_HANDLE_H_
