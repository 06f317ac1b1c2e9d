// Runs the built tool as a child process and collects what it wrote.
#ifndef QUICKFP_TESTS_SPAWN_POSIX_H_
#define QUICKFP_TESTS_SPAWN_POSIX_H_

#include <sys/types.h>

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
};

/// How to run the child.
struct RunOptions {
  StdoutTo stdout_to = StdoutTo::kPipe;
  uid_t uid = static_cast<uid_t>(-1);  ///< run as this user when root
  std::string program;                 ///< the tool by default
  std::vector<std::string> env;        ///< NAME=VALUE set in the child
  bool wrapped = true;  ///< prefix the tool's wrapper, when one is set
};

/// What the child did.
struct RunResult {
  std::string out;  ///< the bytes of standard output (pipe or terminal)
  std::string err;  ///< the bytes of standard error
  int status = -1;  ///< the exit status, or -1 when it did not exit
};

/// The path of the tool under test.
std::string ToolPath();

/// The command that every run of the tool goes through, from the
/// environment variable QUICKFP_TOOL_WRAPPER (such as valgrind), split at
/// spaces; empty when unset.
std::vector<std::string> ToolWrapper();

/// Runs `program` (the tool unless set) with `args` after argument 0.
RunResult RunQuickfp(const std::vector<std::string>& args,
                     const RunOptions& options = {});

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_SPAWN_POSIX_H_
