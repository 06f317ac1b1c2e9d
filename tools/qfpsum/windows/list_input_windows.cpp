// Bytes read in order on Windows: CreateFileW and ReadFile.
#include <windows.h>

#include "list_input.h"
#include "open_windows.h"

namespace quickfp {

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::optional<ListInput> ListInput::Open(const NativeChar* path, int& error) {
  DWORD code = 0;
  HANDLE file = OpenForReading(path, code);
  if (file == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(code);
    return std::nullopt;
  }
  return ListInput(FileHandle(reinterpret_cast<std::intptr_t>(file)));
}

ListInput ListInput::StandardInput() {
  return ListInput(
      reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_INPUT_HANDLE)));
}

bool ListInput::IsRegularFile(const NativeChar* path) {
  // Pipes and devices are named below \\.\ (a pipe's attributes may look
  // like a file's).
  if (NativeStringView(path).starts_with(L"\\\\.\\")) return false;
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool ListsSkipByteOrderMark() { return true; }

std::optional<std::size_t> ListInput::Read(char* buffer, std::size_t count,
                                           int& error) {
  DWORD got = 0;
  if (::ReadFile(Handle(handle_), buffer, static_cast<DWORD>(count), &got,
                 nullptr)) {
    return got;
  }
  const DWORD code = ::GetLastError();
  // The writer of a pipe has gone: that is its end.
  if (code == ERROR_BROKEN_PIPE) return 0;
  error = static_cast<int>(code);
  return std::nullopt;
}

bool ListInput::AwaitBytes(int milliseconds) {
  // Only a pipe can keep a read waiting and tell whether it would; a file
  // or a console is taken as ready.
  if (::GetFileType(Handle(handle_)) != FILE_TYPE_PIPE) return true;
  constexpr int kStep = 5;  // ms between looks
  for (int waited = 0;; waited += kStep) {
    DWORD held = 0;
    if (!::PeekNamedPipe(Handle(handle_), nullptr, 0, nullptr, &held,
                         nullptr) ||
        held != 0) {
      return true;  // bytes, or the end or a fault that the read will meet
    }
    if (waited >= milliseconds) return false;
    ::Sleep(kStep);
  }
}

}  // namespace quickfp
