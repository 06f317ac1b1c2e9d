// The file stream on Windows: CreateFileW, GetFileSizeEx and ReadFile.
#include <quickfp/exceptions.h>
#include <windows.h>

#include "file_stream.h"
#include "open_windows.h"

namespace quickfp {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::optional<FileStream> FileStream::Open(const NativeChar* path, int& error) {
  DWORD code = 0;
  HANDLE file = OpenForReading(path, code);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(code);
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  // A device or a pipe has no size to take.
  const std::int64_t known = ::GetFileSizeEx(file, &size) ? size.QuadPart : 0;
  return FileStream(FileHandle(reinterpret_cast<std::intptr_t>(file)), known);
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
