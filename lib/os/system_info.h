// The OS's own text for its error codes.
#ifndef QUICKFP_SYSTEM_INFO_H_
#define QUICKFP_SYSTEM_INFO_H_

#include <string>

namespace quickfp {

/// The OS's text for `code` (errno, GetLastError()), without a full stop.
std::string SystemErrorText(int code);

}  // namespace quickfp

#endif  // QUICKFP_SYSTEM_INFO_H_
