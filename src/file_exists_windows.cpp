// The existence test on Windows: attributes, a directory search where they
// cannot be read, and an open of a link that is no directory.
#include <windows.h>

#include "file_exists.h"

namespace quickfp {

namespace {

// For a path whose attributes could not be read: what its directory says.
bool FoundAndNoDirectory(const wchar_t* name) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW(name, &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

bool FileExists(const NativeChar* name) {
  const DWORD attributes = ::GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
      return false;
    }
    return FoundAndNoDirectory(name);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // A link exists when its target can be opened, or is only held by another.
  HANDLE file = ::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    ::CloseHandle(file);
    return true;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace quickfp
