// The file stream on Windows: CreateFileW, GetFileSizeEx and ReadFile.
#include <windows.h>

#include "exceptions.h"
#include "file_stream.h"

namespace quickfp {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileStream::FileStream(const NativeChar* path) {
  // Others may go on reading and writing the file; no delete, no rename.
  HANDLE file =
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EFOpenError();
  handle_ = reinterpret_cast<std::intptr_t>(file);
  LARGE_INTEGER size{};
  // A device or a pipe has no size to take.
  size_ = ::GetFileSizeEx(file, &size) ? size.QuadPart : 0;
}

FileStream::~FileStream() { ::CloseHandle(Handle(handle_)); }

void FileStream::ReadExactly(std::uint8_t* buffer, std::size_t count) const {
  if (count == 0) return;
  DWORD got = 0;
  if (!::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(count), &got,
                  nullptr) ||
      got != count) {
    throw EReadError();
  }
}

}  // namespace quickfp
