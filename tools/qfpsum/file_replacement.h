// A file replaced whole or not at all: its new bytes written to a file of
// their own in its folder, made durable, then renamed over it.
#ifndef QUICKFP_FILE_REPLACEMENT_H_
#define QUICKFP_FILE_REPLACEMENT_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quickfp {

/// The replacement of one file. Until Commit has renamed the new file over
/// the old one, the old one stays as it was, byte for byte, whatever fails
/// and whenever the process ends; the new file is removed when the
/// replacement ends without a Commit, and on a stop signal. Its name, the
/// file's own with ".qfpsum-" and six more characters after it, tells it
/// should a crash leave it behind.
class FileReplacement {
 public:
  /// Begins to replace the file at `path`, which must be a regular file (on
  /// POSIX, the file a link there names, the link kept; on Windows, the
  /// link itself): the new file is made beside it, never over one, with
  /// its mode and, where the system lets the user set them, its owner and
  /// group. Nothing, with the OS's code in `error`, when it cannot be.
  static std::optional<FileReplacement> Begin(const NativeString& path,
                                              int& error);
  /// Removes the new file, unless it was committed.
  ~FileReplacement();
  FileReplacement(FileReplacement&& other) noexcept
      : path_(std::move(other.path_)),
        temporary_(std::move(other.temporary_)),
        handle_(other.handle_) {
    other.temporary_.clear();
    other.handle_ = -1;
  }
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  /// Appends all of `bytes` to the new file; false with the OS's code in
  /// `error` when a write failed.
  bool Write(std::string_view bytes, int& error);

  /// Makes the new file durable, renames it over the old one and makes the
  /// rename durable; false with the OS's code in `error` when a step failed
  /// (the old file then stays, unless only the last step failed).
  bool Commit(int& error);

 private:
  FileReplacement(NativeString path, NativeString temporary,
                  std::intptr_t handle)
      : path_(std::move(path)),
        temporary_(std::move(temporary)),
        handle_(handle) {}
  // Closes the new file, if open; false with the OS's code in `error` when
  // the close failed.
  bool Close(int& error);

  NativeString path_;
  NativeString temporary_;  // empty once renamed, or moved from
  std::intptr_t handle_;    // of the new file, or -1 once closed
};

/// The name of the new file of a replacement of `path` whose suffix is
/// `suffix`: `path` with ".qfpsum-" and `suffix` appended.
inline NativeString ReplacementName(const NativeString& path,
                                    std::string_view suffix) {
  return path + ToNative(".qfpsum-") + ToNative(suffix);
}

}  // namespace quickfp

#endif  // QUICKFP_FILE_REPLACEMENT_H_
