// The C interface of quickfp (quickfp.h) over the C++ library, for UTF-8
// paths.
#include <quickfp/quickfp.h>
#include <quickfp/version.h>

#include <cstring>
#include <string>

#include "c_api_batch.h"
#include "system_info.h"

// The names of the C interface are C's, not this code's.
// NOLINTBEGIN(readability-identifier-naming)

extern "C" {

const char* quickfp_version(void) { return QUICKFP_VERSION_STRING; }

int quickfp_fingerprint(const char* path, quickfp_result* result) {
  try {
    quickfp::PathText text;
    if (const int error = quickfp::PathTextOfUtf8(path, text); error != 0) {
      quickfp::FillResult(quickfp::UnconvertedPath(error), *result);
      return result->status;
    }
    return quickfp::FingerprintToC(text, *result);
  } catch (...) {  // std::bad_alloc from the path's copy
    *result = quickfp_result{};
    result->status = QUICKFP_NO_MEMORY;
    return result->status;
  }
}

size_t quickfp_failure_text(const quickfp_result* result, char* buffer,
                            size_t capacity) {
  std::string text;
  try {
    if (result->status == QUICKFP_NO_MEMORY) {
      text = "Out of memory";
    } else {
      quickfp::FileResult failure;
      failure.status = static_cast<quickfp::FileStatus>(result->status);
      failure.error = result->os_error;
      text = quickfp::FailureText(failure);
    }
  } catch (...) {
    text.clear();  // no memory for the text: it reads as none
  }
  if (capacity != 0) {
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  }
  return text.size();
}

int quickfp_fingerprint_files(quickfp_next_path next, quickfp_take_result done,
                              void* context, unsigned jobs) {
  return quickfp::RunCBatch<char>(next, done, context, jobs);
}

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
