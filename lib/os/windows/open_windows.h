// Files opened by name on Windows: paths past MAX_PATH, the sharing others
// keep, and the reason a name cannot be read.
#ifndef QUICKFP_OPEN_WINDOWS_H_
#define QUICKFP_OPEN_WINDOWS_H_

#include <windows.h>

#include <string>

namespace quickfp {

/// The system's code for "An operation is not supported on a directory"
/// (ERROR_DIRECTORY_NOT_SUPPORTED, which mingw-w64's headers lack).
inline constexpr DWORD kErrorDirectoryNotSupported = 336;

/// `path` as the system's calls take it however long it is: a path near
/// MAX_PATH or past it made full and given the "\\?\" prefix in `storage`,
/// which the result then points into; any other path as it is.
const wchar_t* LongPath(const wchar_t* path, std::wstring& storage);

/// Opens the existing file at `path` for reading while others may go on
/// reading and writing it; INVALID_HANDLE_VALUE with the reason in `error`
/// when it cannot, kErrorDirectoryNotSupported for a directory.
HANDLE OpenForReading(const wchar_t* path, DWORD& error);

}  // namespace quickfp

#endif  // QUICKFP_OPEN_WINDOWS_H_
