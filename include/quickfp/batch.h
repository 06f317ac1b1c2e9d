// Fingerprints of many files in one run: many threads, results in the order
// the paths came, and a failure of one file as a value, not an exception
// that stops the batch.
//
// The design is one function over a source of paths and a sink of results,
// both called on the caller's thread only, so neither needs a lock: the
// source can read a list or walk a tree as the batch goes, and the sink can
// write each result as it comes. At most a bounded number of files are in
// flight, so memory stays flat however many paths come and however long one
// slow file holds up those after it: each thread costs a little, and a
// window of memory for each file it has in flight.
#ifndef QUICKFP_BATCH_H_
#define QUICKFP_BATCH_H_

#include <quickfp/folder.h>
#include <quickfp/version.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace quickfp {

/// What became of one file.
enum class FileStatus {
  kOk,          ///< fingerprinted: `fingerprint` and `size` hold the result
  kOpenFailed,  ///< could not be opened, or is a directory; `error` says why
  kReadFailed,  ///< a read failed; `error` says why
  kShortFile,   ///< held fewer bytes than its size promised
};

/// The fingerprint and size of one file, or why there are none.
struct FileResult {
  FileStatus status = FileStatus::kOk;
  std::string fingerprint;  ///< as FileFingerprint gives it; "" unless kOk
  std::int64_t size = 0;    ///< the file's size; 0 unless kOk
  int error = 0;  ///< the OS's code (errno, GetLastError()) for a failure
};

/// The OS's own text for the failure of `result` ("No such file or
/// directory"); "" for kOk.
std::string FailureText(const FileResult& result);

/// FileFingerprint with a failure as a value: the fingerprint and size of
/// the file at `path`, or why there are none. Throws only std::bad_alloc.
FileResult TryFileFingerprint(const std::filesystem::path& path);

/// The old name of TryFileFingerprint.
[[deprecated("use quickfp::TryFileFingerprint")]] inline FileResult
FingerprintFile(const std::filesystem::path& path) {
  return TryFileFingerprint(path);
}

/// A path's native text, as std::filesystem::path::native() gives it: the
/// batch takes and hands on paths as text, so that it parses none of them.
using PathText = std::filesystem::path::string_type;

/// The most threads a batch runs: more asked for are taken as this many,
/// as qfpsum's -j refuses more.
inline constexpr unsigned kMostJobs = 1024;

/// How a batch runs.
struct BatchOptions {
  /// Threads, the caller's among them; 0 for as many as there are CPUs the
  /// process may run on; at most kMostJobs.
  unsigned jobs = 0;
  /// For a program that exits soon after the batch: what the threads read
  /// with (their rings and windows) is left for the next batch, or the
  /// process's exit, to reclaim, in place of being unmapped at the end, one
  /// thread after the other, each unmap holding up every thread of the
  /// process. The next batch reuses or frees it. Without it, the batch
  /// frees all it made once, at its end.
  bool leave_to_exit = false;
};

/// Asks `next` for paths until it returns false, fingerprints the files in
/// `options.jobs` threads (the caller's among them, and the only one with
/// one job) and hands each result to `done` with its path, in the order the
/// paths came. `next` and `done` run on the calling thread only.
///
/// Throws what `next` or `done` throw; std::bad_alloc when memory runs out,
/// in whichever thread (every result before the file it ran out on handed
/// on first); std::system_error when a thread cannot start. Each stops the
/// batch: the threads finish the files in hand and are joined, and the
/// exception propagates. On Linux each worker opens files through a table of
/// descriptors of its own (the standard streams in it too), so that the
/// threads do not queue on the process's; a path such as /dev/fd/3 still
/// names the process's descriptor.
void FingerprintBatch(const std::function<bool(PathText& next_path)>& next,
                      const std::function<void(const PathText& path,
                                               const FileResult& result)>& done,
                      const BatchOptions& options = {});

/// One file for a batch: opened by `path`, or, with a `folder` (as a walk
/// of walk.h gives it), by its name in that very folder, which is the rest
/// of `path` from `name_at`.
struct FileRequest {
  PathText path;  ///< the name the caller gives and gets back
  FolderRef folder;
  std::size_t name_at = 0;
};

/// FingerprintBatch for requests: each file opened in the folder its walk
/// listed it in (reached one checked name at a time, never through a link
/// swapped in since), or by its path where it has no folder.
void FingerprintBatch(const std::function<bool(FileRequest& next)>& next,
                      const std::function<void(const FileRequest& request,
                                               const FileResult& result)>& done,
                      const BatchOptions& options = {});

/// The old name of FingerprintBatch.
[[deprecated("use quickfp::FingerprintBatch")]] inline void FingerprintFiles(
    const std::function<bool(PathText& next_path)>& next,
    const std::function<void(const PathText& path, const FileResult& result)>&
        done,
    const BatchOptions& options = {}) {
  FingerprintBatch(next, done, options);
}

/// The number of CPUs the process may run on; at least 1.
unsigned AvailableCpus();

}  // namespace quickfp

#endif  // QUICKFP_BATCH_H_
