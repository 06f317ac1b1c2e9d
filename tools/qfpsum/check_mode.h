// qfpsum's check: the files of saved lists checked against them.
#ifndef QUICKFP_CHECK_MODE_H_
#define QUICKFP_CHECK_MODE_H_

#include "run_context.h"

namespace quickfp {

/// Checks every list the run names (standard input without one) in turn;
/// false when one check failed.
bool CheckAll(Run& run);

}  // namespace quickfp

#endif  // QUICKFP_CHECK_MODE_H_
