// The paths of the C interface as the batch takes them.
#ifndef QUICKFP_C_API_PATH_H_
#define QUICKFP_C_API_PATH_H_

#include <quickfp/batch.h>

namespace quickfp {

/// Sets `text` to the native text of the NUL-terminated UTF-8 `path` and
/// returns 0, or returns the OS's code for a `path` the platform cannot
/// convert (and leaves `text` empty).
int PathTextOfUtf8(const char* path, PathText& text);

}  // namespace quickfp

#endif  // QUICKFP_C_API_PATH_H_
