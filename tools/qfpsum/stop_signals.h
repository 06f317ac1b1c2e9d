// The signals that stop a run (SIGINT, SIGTERM, SIGHUP; Ctrl+C and a closed
// console on Windows), and the writes they must never cut.
//
// Invariant: the bytes on qfpsum's standard output are always the whole lines
// of the writes made so far, and the last write is either whole, or cut right
// after a line end. A stop may come on any thread. Its handler only records
// it, and ends the process at once when no write is under way; during a
// write it leaves the end to the writer, which stops at the first line end it
// reaches (not beginning the write at all when nothing of it went out yet),
// then ends the process by the signal's own default action, so that a shell
// sees the status the signal gives. After the first stop, each of the
// signals takes its default action at once: a second one ends a write that
// waits on a reader who never reads. Signals ignored at the start (nohup)
// stay ignored. A line shown on standard error to be redrawn in place (the
// progress line) is erased at every end a stop makes.
#ifndef QUICKFP_STOP_SIGNALS_H_
#define QUICKFP_STOP_SIGNALS_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <string_view>

#include "standard_streams.h"

namespace quickfp {

/// Takes the stop signals for the rest of the process, before any thread is
/// made.
void CatchStopSignals();

/// Writes all of `lines` (whole lines, each ended by `line_end`) to `stream`
/// under the invariant above: 0, or the OS's code of the write that failed.
/// When a fault cuts a line of standard output that is a regular file, and
/// nothing was written after it, the file is cut back to its last whole line.
int WriteLines(StandardStream stream, std::string_view lines,
               char line_end = '\n');

/// The most bytes one write of standard output may have for writes of other
/// processes never to come between its bytes (PIPE_BUF where it is a pipe),
/// or 0 where there is no such bound.
std::size_t AtomicOutputLimit();

/// Records the file at `path` (nullptr for none) as one a stop removes
/// before it ends the process: a file half made. One at a time; paths
/// longer than the system's longest are not recorded.
void SetFileToRemove(const NativeChar* path) noexcept;

/// Records that a line of `columns` columns (0 for none) stands on standard
/// error, to be erased when a stop ends the process. Async-signal-safe.
void SetLineToErase(std::size_t columns) noexcept;

/// Writes the bytes that erase a line of `columns` columns on standard error,
/// the cursor left at its start. Allocates nothing; async-signal-safe.
void EraseErrorLine(std::size_t columns) noexcept;

}  // namespace quickfp

#endif  // QUICKFP_STOP_SIGNALS_H_
