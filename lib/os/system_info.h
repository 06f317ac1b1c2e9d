// The OS's own text for its error codes.
#ifndef QUICKFP_SYSTEM_INFO_H_
#define QUICKFP_SYSTEM_INFO_H_

#include <string>

namespace quickfp {

/// The OS's text for `code` (errno, GetLastError()), without a full stop.
std::string SystemErrorText(int code);

/// The name of `code`: errno's ("ENOENT") on POSIX, the Win32 error's
/// ("ERROR_FILE_NOT_FOUND") on Windows; its number where it has none known.
std::string SystemErrorName(int code);

}  // namespace quickfp

#endif  // QUICKFP_SYSTEM_INFO_H_
