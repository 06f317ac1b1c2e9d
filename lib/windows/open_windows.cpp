// Files opened by name on Windows: paths past MAX_PATH, the sharing others
// keep, and the reason a name cannot be read.
#include "open_windows.h"

#include <cwchar>
#include <string_view>

namespace quickfp {

const wchar_t* LongPath(const wchar_t* path, std::wstring& storage) {
  // A directory's own limit is MAX_PATH less room for an 8.3 name.
  constexpr std::size_t kShortLimit = MAX_PATH - 12;
  const std::wstring_view given(path);
  if (given.size() < kShortLimit || given.starts_with(LR"(\\?\)") ||
      given.starts_with(LR"(\\.\)")) {
    return path;
  }
  // The prefix turns off the system's own clean-up of a path: it must be
  // full, with no '/', "." or "..", before it gets one.
  storage.resize(given.size() + MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameW(
        path, static_cast<DWORD>(storage.size()), storage.data(), nullptr);
    if (length == 0) return path;
    if (length < storage.size()) {
      storage.resize(length);
      break;
    }
    storage.resize(length);
  }
  if (storage.starts_with(LR"(\\)")) {
    storage.replace(0, 2, LR"(\\?\UNC\)");  // \\server\share\...
  } else {
    storage.insert(0, LR"(\\?\)");
  }
  return storage.c_str();
}

HANDLE OpenForReading(const wchar_t* path, DWORD& error) {
  std::wstring storage;
  const wchar_t* open_path = LongPath(path, storage);
  // Others may go on reading and writing the file; no delete, no rename.
  HANDLE file =
      ::CreateFileW(open_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return file;
  error = ::GetLastError();
  // A directory will not open as a file, and the system says only that
  // access is denied.
  if (error == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ::GetFileAttributesW(open_path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = kErrorDirectoryNotSupported;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace quickfp
