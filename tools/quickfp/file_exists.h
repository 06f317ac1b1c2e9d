// The existence test for the path a report is asked for.
#ifndef QUICKFP_FILE_EXISTS_H_
#define QUICKFP_FILE_EXISTS_H_

#include <quickfp/native_text.h>

namespace quickfp {

/// True when the NUL-terminated `path` names an existing entry, links followed,
/// that is not a directory.
bool FileExists(const NativeChar* path);

}  // namespace quickfp

#endif  // QUICKFP_FILE_EXISTS_H_
