// The check of one saved list: each line's file fingerprinted and its
// verdict written in the line's turn.
#ifndef QUICKFP_CHECK_LIST_H_
#define QUICKFP_CHECK_LIST_H_

#include <cstddef>

#include "run_context.h"

namespace quickfp {

/// What a check of one list counts.
struct CheckCounts {
  std::size_t lines = 0;  // properly formatted
  std::size_t improper = 0;
  std::size_t unreadable = 0;
  std::size_t mismatched = 0;
  std::size_t matched = 0;
};

/// The summary of a check, in md5sum's words, and whether it failed.
bool CheckFailed(const Run& run, NativeStringView list,
                 const CheckCounts& counts);

/// Checks the files of the list `list`; false when the check failed, or the
/// list could not be opened or read.
bool CheckList(Run& run, NativeStringView list);

}  // namespace quickfp

#endif  // QUICKFP_CHECK_LIST_H_
