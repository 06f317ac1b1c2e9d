// Faults injected into a tool's system calls with strace, for the fault
// tests of both tools.
#ifndef QUICKFP_TESTS_FAULT_INJECTION_POSIX_H_
#define QUICKFP_TESTS_FAULT_INJECTION_POSIX_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp::testing_support {

/// What a run wrote and how it ended, for a failure message.
std::string Describe(const RunResult& result);

/// A normal run's system calls, split where the tool's own calls begin: its
/// first act is to ignore SIGPIPE.
struct CallTrace {
  std::map<std::string, int> start_up;  ///< how often each call came before
  std::vector<std::string> after;       ///< the calls from there on, in order
};

/// Traces a normal run of `program` on `args`, its output to `stdout_to`
/// (files in `dir`); expects status 0.
CallTrace TraceCalls(const std::string& program,
                     const std::vector<std::string>& args, StdoutTo stdout_to,
                     const std::filesystem::path& dir);

/// A fault strace injects: the `occurrence`-th call (from 1) of `call` that
/// the tool makes after its start-up gets `fault` ("error=EIO",
/// "retval=3"...) in place of being made.
struct Injection {
  std::string call;
  std::string fault;
  int occurrence;
};

/// "call #occurrence fault", for a failure message.
std::string Name(const Injection& injection);

/// Runs `program` on `args` under strace with `injection`; `calls` is a
/// normal run's trace, which tells how often the start-up makes that call.
RunResult RunInjected(const std::string& program, const Injection& injection,
                      const CallTrace& calls,
                      const std::vector<std::string>& args, RunOptions options);

/// A test that injects faults into the tool's system calls: not where
/// sanitizers make calls of their own among them.
class InjectedToolTest : public TracedToolTest {
 protected:
  void SetUp() override {
    if (kToolInstrumented) {
      GTEST_SKIP() << "the sanitizers make system calls of their own";
    }
    TracedToolTest::SetUp();
  }
};

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_FAULT_INJECTION_POSIX_H_
