// qfpsum's check: the files of saved lists checked against them.
#ifndef QUICKFP_CHECK_MODE_H_
#define QUICKFP_CHECK_MODE_H_

#include <cstdint>
#include <vector>

#include "run_context.h"

namespace quickfp {

/// Checks every list of `lists` in turn; false when one check failed.
bool CheckAll(Run& run, const std::vector<NativeString>& lists);

/// The files the checks of `lists` will do, counted ahead: neither comments
/// nor blank lines, nor improper lines unless -w warns of them in turn.
std::uint64_t CountChecked(const Run& run,
                           const std::vector<NativeString>& lists);

}  // namespace quickfp

#endif  // QUICKFP_CHECK_MODE_H_
