// End to end on POSIX, the faults a run can meet: memory that runs out,
// system calls that fail or are cut short, a module path past PATH_MAX, and
// a run that hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fault_injection_posix.h"
#include "reference_fingerprint.h"
#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::CallTrace;
using testing_support::Describe;
using testing_support::ExpectFailure;
using testing_support::InjectedToolTest;
using testing_support::Injection;
using testing_support::Name;
using testing_support::ReferenceReport;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::StdoutTo;
using testing_support::ToolPath;
using testing_support::ToolTest;

TEST_F(ToolTest, MemoryRunningOutAtAnyPointEndsWithAReport) {
  // A path and a fingerprint too long to be held in place: both allocate.
  const std::string bytes(40000, '\xFF');
  const std::string file = File("a-name-too-long-to-be-held-in-place", bytes);
  for (const StdoutTo stdout_to : {StdoutTo::kPipe, StdoutTo::kTerminal}) {
    // From the first allocation on, until allocations that a run no longer
    // reaches: the normal output then stays, whatever the number.
    int failed = 0;
    int normal_in_a_row = 0;
    for (int from = 1; normal_in_a_row < 3; ++from) {
      ASSERT_LE(from, 100) << "runs still fail from allocation " << from;
      RunOptions options;
      options.program = QUICKFP_FAILING_ALLOC_TOOL;
      options.stdout_to = stdout_to;
      options.env = {"QUICKFP_FAIL_ALLOCATIONS_FROM=" + std::to_string(from)};
      const RunResult result = RunQuickfp({"-md5", file}, options);
      SCOPED_TRACE("allocations fail from " + std::to_string(from) + ": " +
                   Describe(result));
      if (from > 1 && result.status == 0) {
        EXPECT_EQ(result.out, ReferenceReport(bytes));
        EXPECT_EQ(result.err, "");
        ++normal_in_a_row;
        continue;
      }
      // A failed run, as the first allocation's failure always makes it.
      ++failed;
      normal_in_a_row = 0;
      EXPECT_EQ(result.out, "");
      ExpectFailure(result, "EOutOfMemory", "Out of memory\\.",
                    "quickfp_failing_alloc");
    }
    EXPECT_GE(failed, 2);  // the path's allocation and the fingerprint's
  }
}

// Removes a directory tree of any depth when it goes.
class TreeRemover {
 public:
  explicit TreeRemover(fs::path root) : root_(std::move(root)) {}
  ~TreeRemover() {
    // rm walks a tree deeper than PATH_MAX; std::filesystem does not.
    const std::string command = "rm -rf '" + root_.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;

 private:
  fs::path root_;
};

TEST_F(ToolTest, AModuleWhosePathIsTooLongIsNamedAsItWasStarted) {
  if (testing_support::kToolInstrumented) {
    GTEST_SKIP() << "the sanitizers warn that the path cannot be read";
  }
  // A tree deeper than PATH_MAX, made one directory at a time, and in it a
  // copy of the tool under another name.
  const TreeRemover remover(dir_ / "deep");
  int parent = ::open(dir_.c_str(), O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(parent, 0);
  fs::path deep = dir_;
  for (int level = 0; deep.string().size() <= PATH_MAX; ++level) {
    const std::string name = level == 0 ? "deep" : std::string(200, 'd');
    ASSERT_EQ(::mkdirat(parent, name.c_str(), 0755), 0);
    const int child = ::openat(parent, name.c_str(), O_DIRECTORY | O_CLOEXEC);
    ::close(parent);
    parent = child;
    ASSERT_GE(parent, 0);
    deep /= name;
  }
  std::ifstream tool(ToolPath(), std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(tool)), {});
  const int copy = ::openat(parent, "renamed-fp",
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  ::close(parent);
  ASSERT_GE(copy, 0);
  ASSERT_EQ(::write(copy, image.data(), image.size()),
            static_cast<ssize_t>(image.size()));
  ::close(copy);

  RunOptions options;
  options.working_directory = deep;
  options.program = "./renamed-fp";
  options.stdout_to = StdoutTo::kDevFull;
  const RunResult result =
      RunQuickfp({"-md5", File("a", "0123456789")}, options);
  EXPECT_EQ(result.out, "");
  ExpectFailure(result, "EInOutError", "Disk full\\.", "renamed-fp");
}

TEST(RunQuickfpTest, KillsARunPastItsDeadline) {
  using std::chrono_literals::operator""ms;
  RunOptions options;
  options.program = "sh";
  options.wrapped = false;
  options.deadline = 200ms;
  // The background sleep holds the pipes open after the shell is gone.
  const RunResult result =
      RunQuickfp({"-c", "sleep 60 & exec sleep 60"}, options);
  EXPECT_EQ(result.status, testing_support::kTimedOut);
}

TEST_F(InjectedToolTest, InjectedFaultsAreRetriedResumedOrReported) {
  const std::string file = File("a", std::string(30, 'A'));
  const std::vector<std::string> args = {"-md5", file};
  const std::string line1 = "656565\r\n";
  const std::string line2 = "30\r\n";
  struct Case {
    StdoutTo stdout_to;
    Injection injection;
    std::string out;           // what standard output receives
    std::string class_name;    // the report's, or none for status 0
    std::string message = "";  // the report's message, a pattern
  };
  const Case cases[] = {
      // Interrupted calls are made again.
      {StdoutTo::kPipe, {"pread64", "error=EINTR", 1}, line1 + line2, ""},
      {StdoutTo::kPipe, {"write", "error=EINTR", 1}, line1 + line2, ""},
      {StdoutTo::kTerminal, {"write", "error=EINTR", 2}, line1 + line2, ""},
      // A call cut short goes on where it stopped. Here the cut bytes are
      // never read or written at all: the read's first five bytes carry no
      // sample, and the write's first three go missing.
      {StdoutTo::kPipe, {"pread64", "retval=5", 1}, line1 + line2, ""},
      {StdoutTo::kPipe,
       {"write", "retval=3", 1},
       (line1 + line2).substr(3),
       ""},
      {StdoutTo::kTerminal,
       {"write", "retval=3", 2},
       line1 + line2.substr(3),
       ""},
      // A read that finds the end early is a read error.
      {StdoutTo::kPipe,
       {"pread64", "retval=0", 1},
       "",
       "EReadError",
       "Stream read error\\."},
      {StdoutTo::kPipe,
       {"pread64", "error=EIO", 1},
       "",
       "EReadError",
       "Stream read error\\."},
      // A console's line that cannot be written ends the run at once.
      {StdoutTo::kTerminal,
       {"write", "error=EIO", 1},
       "",
       "EInOutError",
       "I/O error 5\\."},
      {StdoutTo::kTerminal,
       {"write", "error=EIO", 2},
       line1,
       "EInOutError",
       "I/O error 5\\."},
      {StdoutTo::kPipe,
       {"write", "error=ENOSPC", 1},
       "",
       "EInOutError",
       "Disk full\\."},
      {StdoutTo::kPipe,
       {"write", "error=EACCES", 1},
       "",
       "EInOutError",
       "File access denied\\."},
  };
  const CallTrace pipe_calls =
      TraceCalls(ToolPath(), args, StdoutTo::kPipe, dir_);
  const CallTrace terminal_calls =
      TraceCalls(ToolPath(), args, StdoutTo::kTerminal, dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.injection) +
                 (c.stdout_to == StdoutTo::kTerminal ? " on a terminal" : ""));
    RunOptions options;
    options.stdout_to = c.stdout_to;
    const RunResult result = RunInjected(
        ToolPath(), c.injection,
        c.stdout_to == StdoutTo::kTerminal ? terminal_calls : pipe_calls, args,
        options);
    EXPECT_EQ(result.out, c.out);
    if (c.class_name.empty()) {
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0) << Describe(result);
    } else {
      ExpectFailure(result, c.class_name, c.message);
    }
  }
}

// The outcomes a run can have.
enum class Outcome { kReport, kSilence, kEmptyLineAndZero, kFailure, kOther };

Outcome OutcomeOf(const RunResult& result, const std::string& report) {
  static const std::regex kFailure(
      "Exception (EInOutError in module quickfp at [0-9A-F]{16}\\.\r\n"
      "(Disk full|File access denied|Too many open files|I/O error \\d+)"
      "|EReadError in module quickfp at [0-9A-F]{16}\\.\r\nStream read error"
      "|EOutOfMemory in module quickfp at [0-9A-F]{16}\\.\r\nOut of memory)"
      "\\.\r\n\r\n");
  if (result.status == 0 && result.err.empty()) {
    if (result.out == report) return Outcome::kReport;
    if (result.out.empty()) return Outcome::kSilence;
    if (result.out == "\r\n0\r\n") return Outcome::kEmptyLineAndZero;
  }
  if (result.status == 1 && result.out.empty() &&
      std::regex_match(result.err, kFailure)) {
    return Outcome::kFailure;
  }
  return Outcome::kOther;
}

TEST_F(InjectedToolTest, EveryCallAfterStartUpFailingEndsInADefinedOutcome) {
  const std::string bytes(40000, '\x07');
  const std::vector<std::string> args = {"-md5", File("a", bytes)};
  const std::string report = ReferenceReport(bytes);
  struct Run {
    StdoutTo stdout_to;
    Injection injection;
    RunResult result;
  };
  std::vector<Run> runs;
  std::map<StdoutTo, CallTrace> traces;
  for (const StdoutTo stdout_to : {StdoutTo::kPipe, StdoutTo::kFile}) {
    const CallTrace& calls = traces[stdout_to] =
        TraceCalls(ToolPath(), args, stdout_to, dir_);
    std::map<std::string, int> seen;
    for (const std::string& call : calls.after) {
      const int occurrence = ++seen[call];
      for (const char* error :
           {"EIO", "EINTR", "ENOSPC", "EACCES", "ENOMEM", "EBADF"}) {
        runs.push_back(
            {stdout_to, {call, std::string("error=") + error, occurrence}, {}});
      }
    }
  }
  ASSERT_GE(runs.size(), 2 * 6 * 6u) << "too few calls traced";

  // Runs on a few threads: each run waits mostly on strace.
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  const unsigned threads =
      std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < runs.size();) {
        RunOptions options;
        options.stdout_to = runs[i].stdout_to;
        options.stdout_file = dir_ / ("out-" + std::to_string(i));
        runs[i].result =
            RunInjected(ToolPath(), runs[i].injection,
                        traces.at(runs[i].stdout_to), args, options);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();

  std::map<Outcome, int> outcomes;
  for (const Run& run : runs) {
    const Outcome outcome = OutcomeOf(run.result, report);
    ++outcomes[outcome];
    EXPECT_NE(outcome, Outcome::kOther)
        << Name(run.injection)
        << (run.stdout_to == StdoutTo::kFile ? " to a file: " : " to a pipe: ")
        << Describe(run.result);
  }
  // Each outcome happens, so the faults did reach the tool.
  for (const Outcome outcome :
       {Outcome::kReport, Outcome::kSilence, Outcome::kEmptyLineAndZero,
        Outcome::kFailure}) {
    EXPECT_GT(outcomes[outcome], 0) << "outcome " << static_cast<int>(outcome);
  }
}

}  // namespace
}  // namespace quickfp
