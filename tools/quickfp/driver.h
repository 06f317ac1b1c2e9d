// The tool's run: the command line, the report and the exit status.
#ifndef QUICKFP_DRIVER_H_
#define QUICKFP_DRIVER_H_

#include <quickfp/native_text.h>

#include "line_output.h"

namespace quickfp {

/// The only switch that asks for a report.
inline constexpr char kReportSwitch[] = "-md5";

/// Trims `argument`, and when it then names an existing file that is not a
/// directory writes its fingerprint and size to `out` as two lines.
void PrintFingerprint(NativeStringView argument, TextOutput& out);

/// Runs the tool on the process's arguments (main's `argc` and `argv`) with
/// `out` as standard output and returns the exit status: 0, or 1 after a
/// failure report on standard error.
int RunTool(int argc, char** argv, TextOutput& out);

}  // namespace quickfp

#endif  // QUICKFP_DRIVER_H_
