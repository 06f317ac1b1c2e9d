// Faults injected into a tool's system calls with strace.
#include <fstream>

#include "fault_injection_posix.h"

namespace quickfp::testing_support {

// The outputs go through PrintToString, which quotes them and escapes control characters, so a CR
// or LF shows in the message.
std::string Describe(const RunResult& result) {
  return "status " + std::to_string(result.status) + ", signal " +
         std::to_string(result.signal) + ", out " +
         testing::PrintToString(result.out) + ", err " +
         testing::PrintToString(result.err);
}

CallTrace TraceCalls(const std::string& program,
                     const std::vector<std::string>& args, StdoutTo stdout_to,
                     const std::filesystem::path& dir) {
  RunOptions options;
  options.program = "strace";
  // RunQuickfp puts the wrapper before the program, so it would run strace itself under the
  // wrapper.
  options.wrapped = false;
  options.stdout_to = stdout_to;
  options.stdout_file = dir / "traced-out";
  options.env = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under ptrace
  const std::filesystem::path trace = dir / "calls";
  std::vector<std::string> strace_args = {"-qq", "-o", trace, program};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  const RunResult result = RunQuickfp(strace_args, options);
  EXPECT_EQ(result.status, 0) << Describe(result);
  CallTrace calls;
  bool started = false;
  std::ifstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t paren = line.find('(');
    // Signal lines start with "---" and may hold a parenthesis; they are not calls and must not be
    // counted.
    if (paren == std::string::npos || line.starts_with("---")) continue;
    // Set before the line is filed, so the SIGPIPE call itself is the first entry of `after`, not
    // the last of the start-up.
    started = started ||
              line.starts_with("rt_sigaction(SIGPIPE, {sa_handler=SIG_IGN");
    const std::string name = line.substr(0, paren);
    if (started) {
      calls.after.push_back(name);
    } else {
      ++calls.start_up[name];
    }
  }
  // Without that call, `after` stays empty and every call counts as start-up.
  EXPECT_TRUE(started) << "no SIGPIPE ignored in " << trace;
  return calls;
}

std::string Name(const Injection& injection) {
  return injection.call + " #" + std::to_string(injection.occurrence) + " " +
         injection.fault;
}

RunResult RunInjected(const std::string& program, const Injection& injection,
                      const CallTrace& calls,
                      const std::vector<std::string>& args,
                      RunOptions options) {
  const auto before = calls.start_up.find(injection.call);
  // strace counts from the start of the process, so the start-up's calls are added: with 2 reads
  // in start-up, occurrence 1 gives when=3. A call absent from start-up adds 0.
  const int when = injection.occurrence +
                   (before == calls.start_up.end() ? 0 : before->second);
  options.program = "strace";
  options.wrapped = false;
  // Replaces whatever environment settings the caller passed; the deadline, user and output choice
  // stay.
  options.env = {"ASAN_OPTIONS=detect_leaks=0"};
  // Sending strace's log to /dev/null keeps it out of the tool's standard error. The rule reads
  // like "inject=read:error=EIO:when=3", which hits the third read alone.
  std::vector<std::string> strace_args = {"-qq",
                                          "-o",
                                          "/dev/null",
                                          "-e",
                                          "trace=" + injection.call,
                                          "-e",
                                          "inject=" + injection.call + ":" +
                                              injection.fault +
                                              ":when=" + std::to_string(when),
                                          program};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  return RunQuickfp(strace_args, options);
}

}  // namespace quickfp::testing_support
