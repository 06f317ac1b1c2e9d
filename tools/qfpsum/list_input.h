// Bytes read in order from a file or from standard input, to their end.
#ifndef QUICKFP_LIST_INPUT_H_
#define QUICKFP_LIST_INPUT_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "file_handle.h"

namespace quickfp {

/// A stream of bytes: a file opened for reading, or standard input.
class ListInput {
 public:
  /// Opens the file at the NUL-terminated `path`, or gives nothing with the
  /// OS's code in `error`.
  static std::optional<ListInput> Open(const NativeChar* path, int& error);
  /// The process's standard input, which stays open.
  static ListInput StandardInput();
  /// Whether the NUL-terminated `path` names a regular file, which a second
  /// open reads again from its start (not a pipe, a FIFO or a device).
  static bool IsRegularFile(const NativeChar* path);
  ListInput(ListInput&& other) noexcept = default;
  ListInput& operator=(ListInput&&) = delete;
  ListInput(const ListInput&) = delete;
  ListInput& operator=(const ListInput&) = delete;

  /// Reads at most `count` bytes into `buffer`: how many, 0 at the end, or
  /// nothing with the OS's code in `error` when the read failed.
  std::optional<std::size_t> Read(char* buffer, std::size_t count, int& error);

  /// Waits at most `milliseconds` for bytes to read: false when none came
  /// (a pipe or a terminal whose writer is slow), true when a read would not
  /// wait or the input cannot tell.
  bool AwaitBytes(int milliseconds);

 private:
  explicit ListInput(std::intptr_t handle) : handle_(handle) {}
  explicit ListInput(FileHandle file)
      : handle_(file.Get()), file_(std::move(file)) {}

  std::intptr_t handle_;  // what Read reads
  FileHandle file_;       // the file opened, none for standard input
};

/// Whether a list of names that begins with a UTF-8 byte order mark has it
/// passed over: on Windows, whose editors and shells write one.
bool ListsSkipByteOrderMark();

}  // namespace quickfp

#endif  // QUICKFP_LIST_INPUT_H_
