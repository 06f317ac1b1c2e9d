// Runs the built tool as a child process and collects what it wrote.
#ifndef QUICKFP_TESTS_SPAWN_POSIX_H_
#define QUICKFP_TESTS_SPAWN_POSIX_H_

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace quickfp::testing_support {

/// Where the child's standard output goes.
enum class StdoutTo {
  kPipe,            ///< a pipe the test reads
  kClosed,          ///< no descriptor 1 at all
  kDevFull,         ///< /dev/full: every write fails with ENOSPC
  kClosedPipe,      ///< a pipe whose reader has gone
  kTerminal,        ///< a pseudo-terminal in raw mode
  kHungUpTerminal,  ///< a pseudo-terminal whose other side has gone
  kFile,            ///< the file RunOptions::stdout_file, read back after
};

/// The status of a run that outlived its deadline and was killed.
inline constexpr int kTimedOut = -2;

/// How long a run may take by default: long enough for a slow wrapper.
std::chrono::milliseconds DefaultDeadline();

/// How to run the child.
/// The user "nobody", whom a run as root takes to be refused what others
/// are refused.
inline constexpr uid_t kNobody = 65534;

struct RunOptions {
  StdoutTo stdout_to = StdoutTo::kPipe;
  uid_t uid = static_cast<uid_t>(-1);  ///< run as this user when root
  std::string program;                 ///< the tool by default
  std::vector<std::string> env;        ///< NAME=VALUE set in the child
  bool wrapped = true;      ///< prefix the tool's wrapper, when one is set
  std::string stdout_file;  ///< for StdoutTo::kFile: created afresh
  std::string working_directory;  ///< the child's, of any length, if set
  /// Standard error is a pseudo-terminal in raw mode, not a pipe.
  bool stderr_terminal = false;
  /// When the child and every process of its group are killed.
  std::chrono::milliseconds deadline = DefaultDeadline();
  /// When set, the child runs on at most this many of the test's CPUs, so
  /// that what it does at once is as on a machine that narrow.
  unsigned cpus = 0;
};

/// What the child did.
struct RunResult {
  std::string out;  ///< the bytes of standard output (pipe, terminal, file)
  std::string err;  ///< the bytes of standard error
  /// The exit status; -1 when a signal ended the child, kTimedOut when the
  /// deadline did.
  int status = -1;
  int signal = 0;  ///< the signal that ended the child, if one did
};

/// The path of the tool under test.
std::string ToolPath();

/// The path of qfpsum under test.
std::string QfpsumPath();

/// The command that every run of the tool goes through, from the
/// environment variable QUICKFP_TOOL_WRAPPER (such as valgrind), split at
/// spaces; empty when unset.
std::vector<std::string> ToolWrapper();

/// Runs `program` (the tool unless set) with `args` after argument 0.
RunResult RunQuickfp(const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_SPAWN_POSIX_H_
