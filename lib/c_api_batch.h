// The C interface's results and batches, for paths of either kind of text:
// the platform's own (handed to the batch as they are) or UTF-8 on Windows
// (converted, the caller's text kept for its result).
#ifndef QUICKFP_C_API_BATCH_H_
#define QUICKFP_C_API_BATCH_H_

#include <quickfp/batch.h>
#include <quickfp/quickfp.h>

#include <algorithm>
#include <deque>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>

#include "c_api_path.h"

namespace quickfp {

/// Fills the C result `to` from `from`.
inline void FillResult(const FileResult& from, quickfp_result& to) noexcept {
  static_assert(static_cast<int>(FileStatus::kShortFile) == QUICKFP_SHORT_FILE);
  to.status = static_cast<std::int32_t>(from.status);
  to.os_error = from.error;
  to.size = from.size;
  const std::size_t length =
      std::min(from.fingerprint.size(), sizeof to.fingerprint - 1);
  from.fingerprint.copy(to.fingerprint, length);
  to.fingerprint[length] = '\0';
}

/// The result of a path the OS was never asked about: it could not be
/// converted, for the OS's reason `error`.
inline FileResult UnconvertedPath(int error) {
  FileResult result;
  result.status = FileStatus::kOpenFailed;
  result.error = error;
  return result;
}

/// quickfp_fingerprint_files over paths of `Char`s.
template <typename Char>
int RunCBatch(int (*next)(void*, const Char**),
              int (*done)(void*, const Char*, const quickfp_result*),
              void* context, unsigned jobs) noexcept {
  struct StopRequest {};
  constexpr bool kNative = std::is_same_v<std::basic_string<Char>, PathText>;
  // Converted paths only: each path's text as the caller gave it, and the
  // code of its failed conversion, oldest first; the batch hands results on
  // in the order of its paths.
  struct Given {
    std::basic_string<Char> text;
    int error;
  };
  std::deque<Given> given;
  try {
    FingerprintBatch(
        [&](PathText& path) {
          const Char* text = nullptr;
          const int got = next(context, &text);
          if (got == 0) return false;
          if (got < 0 || text == nullptr) throw StopRequest{};
          if constexpr (kNative) {
            path.assign(text);
          } else {
            given.push_back({text, PathTextOfUtf8(text, path)});
          }
          return true;
        },
        [&](const PathText& path, const FileResult& result) {
          quickfp_result c_result;
          int stop = 0;
          if constexpr (kNative) {
            FillResult(result, c_result);
            stop = done(context, path.c_str(), &c_result);
          } else {
            const Given& original = given.front();
            FillResult(
                original.error != 0 ? UnconvertedPath(original.error) : result,
                c_result);
            stop = done(context, original.text.c_str(), &c_result);
            given.pop_front();
          }
          if (stop != 0) throw StopRequest{};
        },
        BatchOptions{jobs});
  } catch (const StopRequest&) {
    return QUICKFP_BATCH_STOPPED;
  } catch (const std::system_error&) {
    return QUICKFP_BATCH_NO_THREAD;  // a worker could not start
  } catch (...) {
    return QUICKFP_BATCH_NO_MEMORY;  // std::bad_alloc: the batch throws no
                                     // other
  }
  return QUICKFP_BATCH_DONE;
}

/// quickfp_fingerprint for the path's native text.
inline int FingerprintToC(const PathText& path,
                          quickfp_result& result) noexcept {
  try {
    FillResult(TryFileFingerprint(path), result);
  } catch (...) {  // std::bad_alloc, the only one it throws
    result = quickfp_result{};
    result.status = QUICKFP_NO_MEMORY;
  }
  return result.status;
}

}  // namespace quickfp

#endif  // QUICKFP_C_API_BATCH_H_
