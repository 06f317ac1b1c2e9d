// The C interface of quickfp (quickfp.h) for Windows's own UTF-16 paths.
#include <quickfp/quickfp.h>

#include "c_api_batch.h"

// The names of the C interface are C's, not this code's.
// NOLINTBEGIN(readability-identifier-naming)

extern "C" {

int quickfp_fingerprint_w(const wchar_t* path, quickfp_result* result) {
  try {
    return quickfp::FingerprintToC(quickfp::PathText(path), *result);
  } catch (...) {  // std::bad_alloc from the path's copy
    *result = quickfp_result{};
    result->status = QUICKFP_NO_MEMORY;
    return result->status;
  }
}

int quickfp_fingerprint_files_w(quickfp_next_path_w next,
                                quickfp_take_result_w done, void* context,
                                unsigned jobs) {
  return quickfp::RunCBatch<wchar_t>(next, done, context, jobs);
}

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
