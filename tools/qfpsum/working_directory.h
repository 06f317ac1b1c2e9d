// The working directory a run of qfpsum starts in: -C DIR.
#ifndef QUICKFP_WORKING_DIRECTORY_H_
#define QUICKFP_WORKING_DIRECTORY_H_

#include <quickfp/native_text.h>

namespace quickfp {

/// Makes `directory` (relative to the working directory) the working
/// directory; returns 0, or the OS's code of why it cannot be.
int ChangeDirectory(const NativeString& directory);

}  // namespace quickfp

#endif  // QUICKFP_WORKING_DIRECTORY_H_
