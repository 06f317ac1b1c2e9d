// Names opened relative to an open folder on Windows, as openat(2) opens
// them on POSIX: NtCreateFile with the folder as the root directory.
#ifndef QUICKFP_OPEN_RELATIVE_WINDOWS_H_
#define QUICKFP_OPEN_RELATIVE_WINDOWS_H_

#include <windows.h>

namespace quickfp {

/// Opens the existing `name` (one component) in the open folder `folder`
/// with `access`, the sharing `share` and the NtCreateFile `options`, for
/// synchronous reads; INVALID_HANDLE_VALUE with the system's code (as
/// GetLastError gives it) in `error` when it cannot.
HANDLE OpenRelative(HANDLE folder, const wchar_t* name, ACCESS_MASK access,
                    ULONG share, ULONG options, DWORD& error);

}  // namespace quickfp

#endif  // QUICKFP_OPEN_RELATIVE_WINDOWS_H_
