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
  kFile,           ///< the file RunOptions::stdout_file, read back after
};

/// The status of a run whose standard output could not be made.
inline constexpr int kNotStarted = -2;
/// The status of a run killed at its deadline.
inline constexpr int kTimedOut = -3;

/// How the child is started.
struct RunOptions {
  StdoutTo stdout_to = StdoutTo::kPipe;
  /// The program: the name of an executable beside the test program.
  const wchar_t* program = L"quickfp.exe";
  /// How long the child and its pipes may take before it is killed.
  unsigned deadline_ms = 20000;
  /// Whether the child is left suspended, so that it never ends.
  bool suspended = false;
  /// For StdoutTo::kFile: the file, created afresh.
  std::wstring stdout_file;
  /// The child's current directory, if set.
  std::wstring working_directory;
};

/// What the child did.
struct RunResult {
  std::string out;  ///< the bytes of standard output
  std::string err;  ///< the bytes of standard error
  int status = -1;  ///< the exit code, kNotStarted or kTimedOut
};

/// The full path of `program`, which stands beside the test program.
std::wstring ToolPath(const wchar_t* program = L"quickfp.exe");

/// Starts the program with `command_line` as the whole raw line, argument 0
/// included, as a Windows parent would with CreateProcessW; kills it at the
/// deadline, and then stops reading its pipes.
RunResult RunCommandLine(const std::wstring& command_line,
                         const RunOptions& options = {});

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_SPAWN_WINDOWS_H_
