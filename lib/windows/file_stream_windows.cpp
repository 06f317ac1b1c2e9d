// The file stream on Windows: CreateFileW (or NtCreateFile relative to a
// folder), GetFileSizeEx and ReadFile.
#include <quickfp/exceptions.h>
#include <windows.h>

#include "file_stream.h"
#include "open_relative_windows.h"
#include "open_windows.h"

namespace quickfp {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Takes the size of the opened `file`; false, with `code` in `error`, when
// it did not open.
bool Sized(HANDLE file, DWORD code, std::int64_t& size, int& error) {
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(code);
    return false;
  }
  LARGE_INTEGER taken{};
  // A device or a pipe has no size to take.
  size = ::GetFileSizeEx(file, &taken) ? taken.QuadPart : 0;
  return true;
}

}  // namespace

std::optional<FileStream> FileStream::Open(const NativeChar* path, int& error) {
  DWORD code = 0;
  HANDLE file = OpenForReading(path, code);
  std::int64_t size = 0;
  if (!Sized(file, code, size, error)) return std::nullopt;
  return FileStream(FileHandle(reinterpret_cast<std::intptr_t>(file)), size);
}

std::optional<FileStream> FileStream::OpenIn(std::intptr_t folder,
                                             const NativeChar* name,
                                             int& error) {
  DWORD code = 0;
  // A link to a file is followed, as a path to it would be.
  // Others may go on reading and writing the file; no delete, no rename.
  HANDLE file = OpenRelative(reinterpret_cast<HANDLE>(folder), name,
                             GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             FILE_NON_DIRECTORY_FILE, code);
  if (code == ERROR_ACCESS_DENIED) {
    // What a directory gives, as OpenForReading tells it.
    DWORD probe = 0;
    HANDLE directory = OpenRelative(
        reinterpret_cast<HANDLE>(folder), name, FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_DIRECTORY_FILE, probe);
    if (directory != INVALID_HANDLE_VALUE) {
      ::CloseHandle(directory);
      code = kErrorDirectoryNotSupported;
    }
  }
  std::int64_t size = 0;
  if (!Sized(file, code, size, error)) return std::nullopt;
  return FileStream(FileHandle(reinterpret_cast<std::intptr_t>(file)), size);
}

std::size_t FileStream::Read(std::uint8_t* buffer, std::size_t count,
                             int& error) const {
  std::size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!::ReadFile(Handle(file_.Get()), buffer + done,
                    static_cast<DWORD>(count - done), &got, nullptr)) {
      error = static_cast<int>(::GetLastError());
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace quickfp
