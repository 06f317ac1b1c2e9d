// A file replaced whole or not at all on Windows: CreateFileW with
// CREATE_NEW beside it, FlushFileBuffers, and MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH.
#include <windows.h>

#include <algorithm>
#include <string>

#include "file_replacement.h"
#include "stop_signals.h"

namespace quickfp {

namespace {

constexpr int kTries = 100;  // names taken by other files before giving up

// Six letters or digits that differ from run to run and from try to try.
std::string Suffix(unsigned long long seed) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    // Base 36 digits, lowest first: a seed of 37 gives "bbaaaa". The size less one leaves out the
    // terminating NUL.
    suffix.push_back(kLetters[seed % (sizeof(kLetters) - 1)]);
    seed /= sizeof(kLetters) - 1;
  }
  return suffix;
}

HANDLE HandleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

std::optional<FileReplacement> FileReplacement::Begin(const NativeString& path,
                                                      int& error) {
  // The file must exist already, since its attributes are carried over to the new one.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    error = static_cast<int>(::GetLastError());
    return std::nullopt;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = ERROR_DIRECTORY;
    return std::nullopt;
  }
  LARGE_INTEGER now = {};
  ::QueryPerformanceCounter(&now);
  // The process id keeps apart two runs that read the same counter value.
  unsigned long long seed =
      static_cast<unsigned long long>(now.QuadPart) * 2654435761ULL ^
      static_cast<unsigned long long>(::GetCurrentProcessId()) << 20;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    NativeString temporary = ReplacementName(path, Suffix(seed));
    // Unsigned arithmetic wraps, so each try steps to another seed without overflow trouble.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Registered before the file is created, so that a stop just after CreateFileW knows what to
    // delete.
    SetFileToRemove(temporary.c_str());
    // The new file has the old one's attributes; its security is the
    // folder's, as a file made there has.
    const HANDLE file = ::CreateFileW(
        temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED),
        nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = static_cast<int>(::GetLastError());
      SetFileToRemove(nullptr);
      // Only a name already taken is worth another try; other errors end the search at once.
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        continue;
      }
      return std::nullopt;
    }
    // From here the object owns both the open handle and the temporary file.
    return FileReplacement(path, std::move(temporary),
                           reinterpret_cast<std::intptr_t>(file));
  }
  error = ERROR_FILE_EXISTS;
  return std::nullopt;
}

// A `temporary_` still set means that Commit() did not succeed. The handle is closed first,
// because the file was opened without sharing and could not be deleted while open.
FileReplacement::~FileReplacement() {
  int error = 0;
  Close(error);
  if (!temporary_.empty()) {
    ::DeleteFileW(temporary_.c_str());
    SetFileToRemove(nullptr);
  }
}

bool FileReplacement::Close(int& error) {
  if (handle_ == -1) return true;
  const HANDLE file = HandleOf(handle_);
  // Cleared before the close, so that a later call never closes the handle twice, even after a
  // failure.
  handle_ = -1;
  if (!::CloseHandle(file)) {
    error = static_cast<int>(::GetLastError());
    return false;
  }
  return true;
}

bool FileReplacement::Write(std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    // WriteFile counts in a DWORD, so large input goes in pieces of at most 1 GiB: 2.5 GiB takes
    // at least three calls.
    const DWORD count = static_cast<DWORD>(
        std::min<std::size_t>(bytes.size(), std::size_t{1} << 30));
    DWORD done = 0;
    if (!::WriteFile(HandleOf(handle_), bytes.data(), count, &done, nullptr)) {
      error = static_cast<int>(::GetLastError());
      return false;
    }
    if (done == 0) {
      error = ERROR_WRITE_FAULT;  // no progress: never spin
      return false;
    }
    // WriteFile may take less than asked; the loop goes on from what was written.
    bytes.remove_prefix(done);
  }
  return true;
}

// The order matters: the data is flushed before the rename, so that `path_` does not come to name
// contents still unwritten, and the handle is closed because an unshared open file cannot be
// moved. On failure the old file keeps its name, and the destructor removes the temporary one.
bool FileReplacement::Commit(int& error) {
  if (!::FlushFileBuffers(HandleOf(handle_))) {
    error = static_cast<int>(::GetLastError());
    return false;
  }
  if (!Close(error)) return false;
  if (!::MoveFileExW(temporary_.c_str(), path_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = static_cast<int>(::GetLastError());
    return false;
  }
  // The temporary name is gone after the move; clearing it leaves the destructor nothing to
  // delete.
  temporary_.clear();
  SetFileToRemove(nullptr);
  return true;
}

}  // namespace quickfp
