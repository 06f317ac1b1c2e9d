// Names that reach the process's standard input by another way than "-".
#ifndef QUICKFP_STANDARD_INPUT_H_
#define QUICKFP_STANDARD_INPUT_H_

#include "native_text.h"

namespace quickfp {

/// True when the NUL-terminated `path` names the file that standard input
/// is (such as /dev/stdin or /proc/self/fd/0), so that reading it reads
/// what "-" reads.
bool NamesStandardInput(const NativeChar* path);

}  // namespace quickfp

#endif  // QUICKFP_STANDARD_INPUT_H_
