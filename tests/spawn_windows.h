// Starts quickfp.exe with a raw command line and collects what it wrote.
#ifndef QUICKFP_TESTS_SPAWN_WINDOWS_H_
#define QUICKFP_TESTS_SPAWN_WINDOWS_H_

#include <string>

namespace quickfp::testing_support {

/// Where the child's standard output goes.
enum class StdoutTo {
  kPipe,           ///< a pipe the test reads
  kNoHandle,       ///< no standard output handle at all
  kInvalidHandle,  ///< INVALID_HANDLE_VALUE as the standard output handle
  kClosedPipe,     ///< a pipe whose reader has gone
  kFullDisk,       ///< a device where every write fails for want of space
};

/// The status of a run whose standard output could not be made.
inline constexpr int kNotStarted = -2;

/// What the child did.
struct RunResult {
  std::string out;  ///< the bytes of standard output
  std::string err;  ///< the bytes of standard error
  int status = -1;  ///< the exit code
};

/// The full path of quickfp.exe, which stands beside the test program.
std::wstring ToolPath();

/// Starts quickfp.exe with `command_line` as the whole raw line, argument 0
/// included, as a Windows parent would with CreateProcessW.
RunResult RunCommandLine(const std::wstring& command_line,
                         StdoutTo stdout_to = StdoutTo::kPipe);

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_SPAWN_WINDOWS_H_
