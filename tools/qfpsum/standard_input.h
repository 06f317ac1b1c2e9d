// Names that reach the process's standard input by another way than "-".
#ifndef QUICKFP_STANDARD_INPUT_H_
#define QUICKFP_STANDARD_INPUT_H_

#include <quickfp/native_text.h>

namespace quickfp {

/// True when the NUL-terminated `path` names the stream that standard input
/// is, a pipe or a terminal (such as /dev/stdin or /proc/self/fd/0), so
/// that reading it takes what "-" would read.
bool NamesStandardInput(const NativeChar* path);

}  // namespace quickfp

#endif  // QUICKFP_STANDARD_INPUT_H_
