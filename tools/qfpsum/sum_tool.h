// qfpsum's run: fingerprints of many files, or a check against saved lists.
#ifndef QUICKFP_SUM_TOOL_H_
#define QUICKFP_SUM_TOOL_H_

#include <vector>

#include "native_text.h"

namespace quickfp {

/// Runs qfpsum on `args` (argument 0 excluded) and returns its exit status:
/// 0 when every name was fingerprinted (or, checking, matched), 1 after a
/// failure, 2 for a command line it does not take.
int RunSum(const std::vector<NativeStringView>& args);

}  // namespace quickfp

#endif  // QUICKFP_SUM_TOOL_H_
