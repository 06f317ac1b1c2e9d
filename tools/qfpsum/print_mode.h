// qfpsum's print: the line of each file named.
#ifndef QUICKFP_PRINT_MODE_H_
#define QUICKFP_PRINT_MODE_H_

#include "run_context.h"

namespace quickfp {

/// Prints the line of every file the run names; false when one failed.
bool PrintAll(Run& run);

}  // namespace quickfp

#endif  // QUICKFP_PRINT_MODE_H_
