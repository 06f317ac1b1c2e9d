// The process's standard output and standard error, over one write loop.
#ifndef QUICKFP_STANDARD_STREAMS_H_
#define QUICKFP_STANDARD_STREAMS_H_

#include <quickfp/native_text.h>

#include <string_view>

#include "output_sink.h"

namespace quickfp {

/// One of the process's standard streams.
enum class StandardStream { kOutput, kError };

/// Writes all of `bytes` to `stream`: 0, or the OS's code (errno,
/// GetLastError()) of the write that failed.
int WriteStandard(StandardStream stream, std::string_view bytes) noexcept;

/// The process's standard output handle.
OutputSink& StandardOutputSink();

/// Writes `report` straight to the standard error handle, then CR LF in a
/// second write; failures are ignored, as nothing is left to report them.
/// Allocates nothing.
void WriteStandardError(NativeStringView report) noexcept;

/// True when standard error is a terminal (on Windows, a console).
bool StandardErrorIsTerminal();

}  // namespace quickfp

#endif  // QUICKFP_STANDARD_STREAMS_H_
