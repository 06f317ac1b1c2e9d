// The combinations of qfpsum's options that make no sense.
#ifndef QUICKFP_OPTION_CONFLICTS_H_
#define QUICKFP_OPTION_CONFLICTS_H_

#include <string>

#include "sum_options.h"

namespace quickfp {

/// Why `options` make no sense together, or "" when they do.
std::string Conflict(const SumOptions& options);

}  // namespace quickfp

#endif  // QUICKFP_OPTION_CONFLICTS_H_
