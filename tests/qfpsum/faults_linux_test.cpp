// End to end on POSIX, the faults a qfpsum run can meet: memory that runs
// out at each allocation in turn, each system call failing in turn, threads
// that cannot start, a file that changes under the run, stop signals during
// a large write, and standard output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fault_injection_posix.h"
#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::CallTrace;
using testing_support::Describe;
using testing_support::InjectedToolTest;
using testing_support::Injection;
using testing_support::Name;
using testing_support::RunInjected;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::StdoutTo;
using testing_support::ToolTest;
using testing_support::TraceCalls;

constexpr char kMemoryExhausted[] = "qfpsum: memory exhausted\n";
// The allocations that fail in turn: well past those of the runs below.
constexpr int kAllocationBound = 400;

// The lines of `text`, each with its newline; a cut last line without.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, stop - begin));
    begin = stop;
  }
  return lines;
}

// Whether `out` is whole lines of `expected`, in its order, some left out
// or, checking, said to have failed.
bool WholeLinesOf(const std::string& out, const std::string& expected) {
  if (!out.empty() && !out.ends_with('\n')) return false;
  const std::vector<std::string> all = Lines(expected);
  auto at = all.begin();
  for (const std::string& line : Lines(out)) {
    if (line.ends_with(": FAILED open or read\n")) continue;
    at = std::find(at, all.end(), line);
    if (at == all.end()) return false;
    ++at;
  }
  return true;
}

// Whether each line of `err` is a message of qfpsum's.
bool AllMessages(const std::string& err) {
  if (err.empty() || !err.ends_with('\n')) return false;
  return std::ranges::all_of(Lines(err), [](const std::string& line) {
    return line.starts_with("qfpsum: ");
  });
}

// A test with a small tree, a list of its files and a saved list of their
// lines: the three ways a run takes names.
class QfpsumFaultTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir_ / "tree/sub");
    std::string names;
    for (int i = 1; i <= 3; ++i) {
      std::string bytes(static_cast<std::size_t>(i) * 9000, '\0');
      for (std::size_t b = 0; b < bytes.size(); ++b) {
        bytes[b] = static_cast<char>(b * 7 + static_cast<std::size_t>(i));
      }
      names += File("tree/f" + std::to_string(i), bytes) + "\n";
      names +=
          File("tree/sub/g" + std::to_string(i), bytes.substr(0, 300)) + "\n";
    }
    list_ = File("list", names);
    const RunResult walked = Qfpsum({"-j", "1", "-r", Tree()});
    ASSERT_EQ(walked.status, 0) << walked.err;
    lines_ = walked.out;
    saved_ = File("saved", lines_);
    const RunResult checked = Qfpsum({"-c", saved_});
    ASSERT_EQ(checked.status, 0) << checked.err;
    checked_ = checked.out;
    for (auto [form, out] :
         {std::pair{"--json", &json_}, std::pair{"--relative", &relative_}}) {
      const RunResult run = Qfpsum({"-j", "1", form, "-r", Tree()});
      ASSERT_EQ(run.status, 0) << run.err;
      *out = run.out;
    }
  }

  std::string Tree() const { return (dir_ / "tree").string(); }

  // The ways a run takes names, and what a normal run prints for each.
  struct Mode {
    std::string what;
    std::vector<std::string> args;
    std::string out;
  };
  std::vector<Mode> Modes() const {
    return {{"-r", {"-r", Tree()}, lines_},
            {"a list", {"--files-from=" + list_}, ListLines()},
            {"-c", {"-c", saved_}, checked_},
            {"--json -r", {"--json", "-r", Tree()}, json_},
            {"--relative -r", {"--relative", "-r", Tree()}, relative_}};
  }
  // The lines of the list's files, in the list's order.
  std::string ListLines() const {
    std::map<std::string, std::string> by_name;
    for (const std::string& line : Lines(lines_)) {
      by_name[line.substr(line.find("  ") + 2)] = line;
    }
    std::string out;
    std::ifstream names(list_);
    for (std::string name; std::getline(names, name);) {
      out += by_name[name + "\n"];
    }
    return out;
  }

  std::string list_;
  std::string saved_;
  std::string lines_;     // of the tree, walked
  std::string checked_;   // of the saved list, checked
  std::string json_;      // of the tree, walked, as JSON objects
  std::string relative_;  // of the tree, walked, names below it
};

// Memory running out at each allocation in turn, at `jobs`: a normal run or
// the message after whole lines, status 1; never a signal or a hang.
void ExpectEveryAllocationFailingEndsWithTheMessage(
    const std::vector<std::string>& args, const std::string& normal,
    const std::string& jobs) {
  struct Outcome {
    int from;
    RunResult result;
  };
  // A slow wrapper such as valgrind runs only the first allocations, past
  // the 70 or so a run makes.
  const int bound = testing_support::Runs(kAllocationBound, 100);
  std::vector<Outcome> outcomes(static_cast<std::size_t>(bound));
  std::atomic<int> next{1};
  std::vector<std::thread> threads;
  for (unsigned t = 0;
       t < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++t) {
    threads.emplace_back([&] {
      for (int from; (from = next++) <= bound;) {
        RunOptions options;
        options.program = QFPSUM_FAILING_ALLOC_TOOL;
        options.env = {"QUICKFP_FAIL_ALLOCATIONS_FROM=" + std::to_string(from)};
        std::vector<std::string> all = {"-j", jobs};
        all.insert(all.end(), args.begin(), args.end());
        outcomes[static_cast<std::size_t>(from - 1)] = {
            from, RunQuickfp(all, options)};
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int failed = 0;
  int normal_runs = 0;
  int lines_kept = 0;  // failed runs that wrote the lines done before
  for (const Outcome& outcome : outcomes) {
    const RunResult& result = outcome.result;
    SCOPED_TRACE("-j " + jobs + ", allocations fail from " +
                 std::to_string(outcome.from) + ": " + Describe(result));
    if (result.status == 0) {
      ++normal_runs;
      EXPECT_EQ(result.out, normal);
      EXPECT_EQ(result.err, "");
      continue;
    }
    ++failed;
    lines_kept += !result.out.empty();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kMemoryExhausted);
    // What was done before is written whole, in order.
    EXPECT_TRUE(normal.starts_with(result.out)) << result.out;
    EXPECT_TRUE(result.out.empty() || result.out.ends_with('\n'));
  }
  EXPECT_GE(failed, 10);  // the faults did reach the run
  // With many jobs, whether a line is done before memory runs out is the
  // threads' affair; with one, some run always has lines to keep.
  if (jobs == "1") EXPECT_GE(lines_kept, 1);
  EXPECT_GE(normal_runs, 1) << "runs still fail at allocation " << bound;
}

class QfpsumMemoryTest : public QfpsumFaultTest,
                         public testing::WithParamInterface<const char*> {};

TEST_P(QfpsumMemoryTest, MemoryRunningOutAtAnyAllocationEndsWithTheMessage) {
  if (!testing_support::ToolWrapper().empty() &&
      GetParam() == std::string("12")) {
    // How many of a dozen workers and walk helpers start before six files
    // run out depends on the load, and a normal run's allocations with it:
    // past what a slow wrapper can afford. The native and sanitized runs
    // cover every allocation.
    GTEST_SKIP() << "too many allocations to try under a wrapper";
  }
  for (const Mode& mode : Modes()) {
    SCOPED_TRACE(mode.what);
    ExpectEveryAllocationFailingEndsWithTheMessage(mode.args, mode.out,
                                                   GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, QfpsumMemoryTest,
                         testing::Values("1", "4", "12"), [](const auto& info) {
                           return std::string("j") + info.param;
                         });

TEST_F(QfpsumFaultTest, MemoryRunningOutBeforeTheRunEndsWithTheMessage) {
  // The first allocations are the arguments', the options' and the output
  // buffer's, before any name is read.
  for (int from = 1; from <= 5; ++from) {
    RunOptions options;
    options.program = QFPSUM_FAILING_ALLOC_TOOL;
    options.env = {"QUICKFP_FAIL_ALLOCATIONS_FROM=" + std::to_string(from)};
    const RunResult result = RunQuickfp({"-j", "1", "-r", Tree()}, options);
    SCOPED_TRACE(Describe(result));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kMemoryExhausted);
    EXPECT_EQ(result.status, 1);
  }
}

// A run under strace with each of its calls failing in turn.
class QfpsumInjectedTest : public InjectedToolTest {
 protected:
  void SetUp() override {
    InjectedToolTest::SetUp();
    if (IsSkipped()) return;
    fs::create_directories(dir_ / "tree/sub");
    names_ = File("tree/a", std::string(40000, '\x07')) + "\n" +
             File("tree/sub/b", "bbb") + "\n";
    list_ = File("list", names_);
    const RunResult walked = Qfpsum({"-j", "1", "-r", Path("tree")});
    ASSERT_EQ(walked.status, 0) << walked.err;
    lines_ = walked.out;
    saved_ = File("saved", lines_);
    checked_ = Qfpsum({"-c", saved_}).out;
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  std::string names_;
  std::string list_;
  std::string lines_;
  std::string saved_;
  std::string checked_;
};

TEST_F(QfpsumInjectedTest, EachCallFailingInTurnEndsInAWholeOutcome) {
  struct Mode {
    std::vector<std::string> args;
    std::string out;
  };
  const Mode modes[] = {{{"-j", "1", "-r", Path("tree")}, lines_},
                        {{"-j", "1", "--files-from=" + list_}, lines_},
                        {{"-j", "1", "-c", saved_}, checked_}};
  const std::set<std::string> faulted = {"getdents64",    "openat",  "read",
                                         "preadv2",       "pread64", "write",
                                         "io_uring_enter"};
  struct Run {
    const Mode* mode;
    Injection injection;
    RunResult result;
  };
  std::vector<Run> runs;
  std::map<const Mode*, CallTrace> traces;
  for (const Mode& mode : modes) {
    const CallTrace& calls = traces[&mode] =
        TraceCalls(QFPSUM_TOOL, mode.args, StdoutTo::kPipe, dir_);
    std::map<std::string, int> seen;
    for (const std::string& call : calls.after) {
      const int occurrence = ++seen[call];
      if (!faulted.contains(call)) continue;
      for (const char* error : {"EIO", "EACCES", "ENOMEM"}) {
        runs.push_back(
            {&mode, {call, std::string("error=") + error, occurrence}, {}});
      }
    }
  }
  ASSERT_GE(runs.size(), 30u) << "too few calls traced";
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0;
       t < std::clamp(std::thread::hardware_concurrency(), 1u, 8u); ++t) {
    threads.emplace_back([&] {
      for (std::size_t i; (i = next++) < runs.size();) {
        runs[i].result =
            RunInjected(QFPSUM_TOOL, runs[i].injection, traces.at(runs[i].mode),
                        runs[i].mode->args, RunOptions{});
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  int failed = 0;
  for (const Run& run : runs) {
    const RunResult& result = run.result;
    SCOPED_TRACE(Name(run.injection) + " in " + run.mode->args[2] + ": " +
                 Describe(result));
    if (result.status == 0) {
      EXPECT_EQ(result.out, run.mode->out);
      EXPECT_EQ(result.err, "");
      continue;
    }
    ++failed;
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(AllMessages(result.err));
    EXPECT_TRUE(WholeLinesOf(result.out, run.mode->out));
  }
  EXPECT_GE(failed, 10);
}

TEST_F(QfpsumInjectedTest, EachFaultIsNamedAndSetsTheStatus) {
  struct Case {
    std::vector<std::string> args;
    Injection injection;  // the occurrence counts from the start-up's end
    std::string out;
    std::string err;
  };
  const std::string a_line = Lines(lines_)[0];
  const std::string b_line = Lines(lines_)[1];
  const Case cases[] = {
      // The list's first read.
      {{"-j", "1", "--files-from=" + list_},
       {"read", "error=EIO", 1},
       "",
       "qfpsum: " + list_ + ": Input/output error\n"},
      {{"-j", "4", "--files-from=" + list_},
       {"read", "error=EIO", 1},
       "",
       "qfpsum: " + list_ + ": Input/output error\n"},
      {{"-j", "1", "-c", saved_},
       {"read", "error=EIO", 1},
       "",
       "qfpsum: " + saved_ + ": Input/output error\n"},
      // The list's second read, after its lines: they are all done.
      {{"-j", "1", "--files-from=" + list_},
       {"read", "error=EIO", 2},
       lines_,
       "qfpsum: " + list_ + ": Input/output error\n"},
      {{"-j", "4", "-c", saved_},
       {"read", "error=EIO", 2},
       checked_,
       "qfpsum: " + saved_ + ": Input/output error\n"},
      // The first file's open.
      {{"-j", "1", "--files-from=" + list_},
       {"openat", "error=EACCES", 2},
       b_line,
       "qfpsum: " + Path("tree/a") + ": Permission denied\n"},
      // Standard output.
      {{"-j", "1", "--files-from=" + list_},
       {"write", "error=EIO", 1},
       "",
       "qfpsum: write error: Input/output error\n"},
      {{"--help"},
       {"write", "error=ENOSPC", 1},
       "",
       "qfpsum: write error: No space left on device\n"},
  };
  for (const Case& c : cases) {
    const CallTrace calls =
        TraceCalls(QFPSUM_TOOL, c.args, StdoutTo::kPipe, dir_);
    Injection injection = c.injection;
    const auto ring =
        std::find(calls.after.begin(), calls.after.end(), "io_uring_enter");
    if (injection.call == "openat" && ring != calls.after.end()) {
      // The ring opens the file: the file's first call is the fstat(2) of
      // the descriptor it gave, the first after the ring's first turn.
      injection = {"newfstatat", injection.fault,
                   static_cast<int>(
                       std::count(calls.after.begin(), ring, "newfstatat")) +
                       1};
    }
    const RunResult result =
        RunInjected(QFPSUM_TOOL, injection, calls, c.args, RunOptions{});
    SCOPED_TRACE(Name(injection) + " in " + c.args.back() + ": " +
                 Describe(result));
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(QfpsumInjectedTest, OnATerminalEachLineIsWrittenWhenDone) {
  RunOptions options;
  options.stdout_to = StdoutTo::kTerminal;
  const std::string trace = Path("calls");
  const RunResult result =
      Traced({"-o", trace, "-e", "trace=write"},
             {"-j", "1", "--files-from=" + list_}, options);
  EXPECT_EQ(result.out, lines_);
  EXPECT_EQ(result.status, 0);
  std::ifstream calls(trace);
  int writes = 0;
  for (std::string line; std::getline(calls, line);) {
    writes += line.starts_with("write(1, ");
  }
  EXPECT_EQ(writes, 2);
}

TEST_F(QfpsumInjectedTest, AFileThatShrinksUnderTheRunIsReported) {
  // The file's size is taken, and its read held back until the test has
  // cut the file: the trace tells when the size was taken. The size is
  // fstat(2)'s of the open file, held back at its return, whether the ring
  // opened the file or not.
  const std::string file = File("shrinks", std::string(40000, 'x'));
  const std::string trace = Path("live-calls");
  std::ofstream(trace).close();
  RunResult result;
  std::thread run([&] {
    result = Traced(
        // Only the calls on the file: the run sizes its standard output
        // too.
        {"-o", trace, "-P", file, "-e", "trace=newfstatat", "-e",
         "inject=newfstatat:delay_exit=3000000:when=1"},
        {"-j", "1", file});
  });
  bool cut = false;
  for (int i = 0; i < 2000 && !cut; ++i) {
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("AT_EMPTY_PATH") != std::string::npos &&
          line.find("_size=40000") != std::string::npos) {
        fs::resize_file(file, 100);
        cut = true;
        break;
      }
    }
    if (!cut) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.join();
  ASSERT_TRUE(cut) << "the size was never taken: " << Describe(result);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "qfpsum: " + file + ": File shorter than its size\n");
  EXPECT_EQ(result.status, 1);
}

// Where the unprivileged user runs a copy of the tool, with at most
// `processes` processes and threads of its own.
class QfpsumThreadTest : public QfpsumFaultTest {
 protected:
  void SetUp() override {
    if (std::system("command -v prlimit >/dev/null && "
                    "command -v setpriv >/dev/null") != 0) {
      GTEST_SKIP() << "no prlimit or setpriv";
    }
    if (!testing_support::ToolWrapper().empty()) {
      GTEST_SKIP() << "the tool runs under a wrapper, with threads of its own";
    }
    QfpsumFaultTest::SetUp();
  }

  // Expects a run of each mode (`only`, if set) at -j 4 with `processes`
  // to end with the message of a thread that cannot start.
  void ExpectNoThread(int processes, const std::string& only) {
    for (const Mode& mode : Modes()) {
      if (!only.empty() && mode.what != only) continue;
      std::vector<std::string> args = {"-j", "4"};
      args.insert(args.end(), mode.args.begin(), mode.args.end());
      const RunResult result = Limited(args, processes);
      SCOPED_TRACE(mode.what + " at " + std::to_string(processes) +
                   " processes: " + Describe(result));
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                "qfpsum: cannot create thread: Resource temporarily "
                "unavailable\n");
      EXPECT_EQ(result.status, 1);
    }
  }

  // Threads of the runtime's own (a sanitizer's), found as those a list's
  // run at -j 2 needs beyond its caller and its one worker.
  int OwnThreads() {
    int own = 0;
    while (own < 3 &&
           Limited({"-j", "2", "--files-from=" + list_}, 2 + own).status != 0) {
      ++own;
    }
    return own;
  }

  RunResult Limited(const std::vector<std::string>& args, int processes) {
    const std::string tool = dir_ / "qfpsum";
    if (!fs::exists(tool)) fs::copy_file(QFPSUM_TOOL, tool);
    RunOptions options;
    options.wrapped = false;
    // The leak check's own thread at exit would count against the limit.
    options.env = {"ASAN_OPTIONS=detect_leaks=0"};
    std::vector<std::string> all;
    if (::geteuid() == 0) {
      // The limit counts the user's threads, and root's are not limited: a
      // user of this test's own, whom no other process counts against.
      // (The whole process id: where pid_max is past 32768, as systemd sets
      // it, two tests' ids may agree in their low bits.)
      const std::string user = std::to_string(0x10000 + ::getpid());
      options.program = "setpriv";
      all = {"--reuid=" + user, "--regid=" + user, "--clear-groups", "prlimit"};
    } else {
      options.program = "prlimit";
    }
    all.insert(all.end(), {"--nproc=" + std::to_string(processes), tool});
    all.insert(all.end(), args.begin(), args.end());
    return RunQuickfp(all, options);
  }
};

TEST_F(QfpsumThreadTest, AThreadThatCannotStartEndsTheRunWithItsReason) {
  const RunResult alone = Limited({"-j", "1", "-r", Tree()}, 1);
  if (alone.status != 0) {
    GTEST_SKIP() << "the unprivileged user cannot run the tool here: "
                 << Describe(alone);
  }
  EXPECT_EQ(alone.out, lines_);  // one job starts no thread
  // No worker at all; at 3 with -r, whose walk takes one of the 4 jobs,
  // both workers and not the walk's thread.
  for (const int processes : {1, 3}) {
    ExpectNoThread(processes, processes == 3 ? "-r" : "");
  }
}

// -r at -j N runs N threads, its walk's among them: as many processes as
// jobs are enough.
TEST_F(QfpsumThreadTest, AWalkRunsInAsManyProcessesAsJobs) {
  const int own = OwnThreads();
  for (const int jobs : {2, 4, 6, 12}) {
    const RunResult result =
        Limited({"-j", std::to_string(jobs), "-r", Tree()}, jobs + own);
    SCOPED_TRACE(std::to_string(jobs) + " jobs: " + Describe(result));
    EXPECT_EQ(result.out, lines_);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// The first worker starts, and the second or the third does not.
TEST_F(QfpsumThreadTest, AWorkerThatCannotStartAfterOthersDidEndsTheRun) {
  for (const int processes : {2, 3}) ExpectNoThread(processes, "");
}

// At -j 12 the walk has a helper, which starts after the caller and its 10
// workers: without it the walk lists alone.
TEST_F(QfpsumThreadTest, AWalkWhoseHelpersCannotStartListsAlone) {
  const int own = OwnThreads();
  struct Case {
    int processes;
    bool whole;  // the run's lines, else the message of no thread
  };
  for (const Case& c : {Case{10, false}, Case{11, true}, Case{12, true}}) {
    const RunResult result =
        Limited({"-j", "12", "-r", Tree()}, c.processes + own);
    SCOPED_TRACE(std::to_string(c.processes) +
                 " processes: " + Describe(result));
    if (c.whole) {
      EXPECT_EQ(result.out, lines_);
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.status, 0);
    } else {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                "qfpsum: cannot create thread: Resource temporarily "
                "unavailable\n");
      EXPECT_EQ(result.status, 1);
    }
  }
}

// A run whose standard output is a pipe the test reads at its own pace, and
// whose standard input one it writes to at its own.
class SlowReader {
 public:
  // Runs qfpsum on `args`, after the command `before` when one is given,
  // with `input` on its standard input before it starts.
  explicit SlowReader(const std::vector<std::string>& args,
                      std::vector<std::string> before = {},
                      const std::string& input = "") {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    int in[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::write(in[1], input.data(), input.size()),
              static_cast<ssize_t>(input.size()));
    std::vector<std::string> words = std::move(before);
    words.emplace_back(QFPSUM_TOOL);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(in[0], STDIN_FILENO);
      ::execvp(argv[0], argv.data());
      _exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    fd_ = out[0];
    feed_ = in[1];
  }
  ~SlowReader() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(fd_);
    CloseFeed();
  }

  // Writes `bytes` to the run's standard input.
  void Feed(const std::string& bytes) const {
    EXPECT_EQ(::write(feed_, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  // Ends the run's standard input.
  void CloseFeed() {
    if (feed_ >= 0) ::close(feed_);
    feed_ = -1;
  }
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  // Reads until `count` bytes came, or the end; false past the deadline.
  bool Read(std::size_t count) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out_.size() < count) {
      pollfd ready = {fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        continue;
      }
      char buffer[4096];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      out_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // Waits until the run's main thread, which writes, waits in a write to the
  // full pipe; false past the deadline.
  bool AwaitBlockedWrite() const {
    const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
    for (int i = 0; i < 20000; ++i) {
      std::string where;
      std::ifstream(wchan) >> where;
      if (where.find("pipe_write") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Waits until the run has taken the stop signal `signal`: its handler
  // gave the signal back its default action (as it does for a second one),
  // so that the run no longer catches it; false past the deadline.
  bool AwaitStopTaken(int signal) const {
    const std::string status = "/proc/" + std::to_string(pid_) + "/status";
    for (int i = 0; i < 20000; ++i) {
      std::ifstream lines(status);
      for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("SigCgt:")) continue;
        const unsigned long long caught =
            std::stoull(line.substr(7), nullptr, 16);
        if ((caught >> (signal - 1) & 1) == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The signal that ended the run, -1 if it exited, 0 past the deadline.
  int Wait() {
    for (int i = 0; i < 20000; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  }
  const std::string& Out() const { return out_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int feed_ = -1;
  std::string out_;
};

TEST_F(ToolTest, AStopSignalDuringALargeWriteLeavesWholeLines) {
  for (int i = 0; i < 6000; ++i) {
    File("n" + std::to_string(100000 + i), std::to_string(i));
  }
  const std::string all = Qfpsum({"-r", dir_.string()}).out;
  ASSERT_GT(all.size(), 200000u);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    for (const char* jobs : {"1", "15"}) {
      SlowReader run({"-j", jobs, "-r", dir_.string(), dir_.string()});
      // The pipe full, a write under way: the signal comes in the middle.
      ASSERT_TRUE(run.Read(70000));
      ASSERT_TRUE(run.AwaitBlockedWrite());
      run.Signal(signal);
      ASSERT_TRUE(run.Read(std::string::npos));
      EXPECT_EQ(run.Wait(), signal);
      const std::string& out = run.Out();
      EXPECT_TRUE(out.ends_with('\n'));
      EXPECT_TRUE((all + all).starts_with(out));
      EXPECT_LT(out.size(), 2 * all.size());
    }
  }
}

// A move is one record of two lines: a stop that comes while the pipe is
// full after the first of them (the full pipe's 65,536 bytes end inside a
// "moved" line) leaves both or neither.
TEST_F(ToolTest, AStopSignalMidAuditLeavesEachMoveWhole) {
  constexpr std::size_t pipe_bytes = 65536;
  constexpr int moves = 1600;
  // Names of one width, chosen so that the pipe fills inside a "moved" line.
  const std::size_t prefix = (dir_ / "d/").string().size();
  std::size_t width = 8;
  const auto moved_line = [&] { return 7 + prefix + width + 1; };
  const auto pair_size = [&] { return moved_line() + 6 + prefix + width + 1; };
  while (pipe_bytes % pair_size() == 0 ||
         pipe_bytes % pair_size() > moved_line()) {
    ++width;
  }
  const auto name = [&](const char* head, int i) {
    std::string digits = std::to_string(i);
    return head + std::string(width - 3 - digits.size(), '0') + digits;
  };
  for (int i = 0; i < moves; ++i) {
    File("d/" + name("old", i), std::string(1000 + i, 'm'));
  }
  File("list", Qfpsum({"-r", (dir_ / "d").string()}).out);
  for (int i = 0; i < moves; ++i) {
    fs::rename(dir_ / "d" / name("old", i), dir_ / "d" / name("new", i));
  }
  for (const int signal : {SIGINT, SIGTERM}) {
    SlowReader run({"-j1", "-r", "--audit=" + (dir_ / "list").string(),
                    (dir_ / "d").string()});
    ASSERT_TRUE(run.AwaitBlockedWrite());
    run.Signal(signal);
    // Taken before the pipe is read: the write it cut is the one that waits.
    ASSERT_TRUE(run.AwaitStopTaken(signal));
    ASSERT_TRUE(run.Read(std::string::npos));
    EXPECT_EQ(run.Wait(), signal);
    std::istringstream lines(run.Out());
    int whole = 0;
    for (std::string line; std::getline(lines, line);) {
      ASSERT_TRUE(line.starts_with("moved  ")) << line;
      std::string from;
      ASSERT_TRUE(std::getline(lines, from)) << "torn after " << line;
      ASSERT_TRUE(from.starts_with("from  ")) << from;
      ++whole;
    }
    EXPECT_TRUE(run.Out().ends_with('\n'));
    EXPECT_GT(whole, 0);
    EXPECT_LT(whole, moves);
  }
}

TEST_F(ToolTest, ASecondStopSignalEndsARunWhoseOutputIsNeverRead) {
  for (int i = 0; i < 3000; ++i) File("n" + std::to_string(i), "x");
  SlowReader run({"-r", dir_.string()});
  // Never read: the first write fills the pipe and waits in a line.
  ASSERT_TRUE(run.AwaitBlockedWrite());
  run.Signal(SIGTERM);
  // Two signals sent before the run takes the first would be one: the
  // second goes once the first is taken.
  ASSERT_TRUE(run.AwaitStopTaken(SIGTERM));
  // The line cannot be made whole: the run waits on, still in the write.
  ASSERT_TRUE(run.AwaitBlockedWrite());
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), SIGTERM);
}

TEST_F(ToolTest, ALineComesWhileTheListKeepsTheRunWaiting) {
  const std::string a = File("a", "aaa");
  const std::string b = File("b", "bb");
  // A list of names, and a saved list checked: each gives a line a record.
  struct Case {
    std::vector<std::string> args;
    std::string a_record, a_line, b_record, b_line;
  };
  const Case cases[] = {
      {{"--files-from=-"},
       a + "\n",
       "000 3  " + a + "\n",
       b + "\n",
       "000 2  " + b + "\n"},
      {{"-c"},
       "000 3  " + a + "\n",
       a + ": OK\n",
       "000 2  " + b + "\n",
       b + ": OK\n"},
  };
  for (const Case& c : cases) {
    for (const char* jobs : {"1", "4"}) {
      SCOPED_TRACE(c.args[0] + " -j " + jobs);
      std::vector<std::string> args = {"-j", jobs};
      args.insert(args.end(), c.args.begin(), c.args.end());
      SlowReader run(args);
      run.Feed(c.a_record);
      // The list waits for the test, and the test for a's line.
      ASSERT_TRUE(run.Read(c.a_line.size())) << "a's line is held back";
      EXPECT_EQ(run.Out(), c.a_line);
      run.Feed(c.b_record);
      run.CloseFeed();
      ASSERT_TRUE(run.Read(std::string::npos));
      EXPECT_EQ(run.Out(), c.a_line + c.b_line);
      EXPECT_EQ(run.Wait(), -1);
    }
  }
}

TEST_F(QfpsumInjectedTest, AListThatKeepsTheRunWaitingEndsOneBatchOnly) {
  const std::string trace = Path("threads");
  // The first name is there from the start: the first batch has it.
  SlowReader run(
      {"-j", "4", "--files-from=-"},
      {"strace", "-f", "-qq", "-ttt", "-o", trace, "-e", "trace=clone,clone3"},
      Path("tree/sub/b") + "\n");
  ASSERT_TRUE(run.Read(Lines(lines_)[1].size()));
  // However long the list waits from here, the run waits in one batch.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const double fed = std::chrono::duration<double>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  run.Feed(Path("tree/sub/b") + "\n");
  run.CloseFeed();
  ASSERT_TRUE(run.Read(std::string::npos));
  EXPECT_EQ(run.Out(), Lines(lines_)[1] + Lines(lines_)[1]);
  EXPECT_EQ(run.Wait(), -1);
  // The threads started before the second name came, by the time of each
  // call ("PID SECONDS.MICROSECONDS clone3(...").
  std::ifstream calls(trace);
  int threads = 0;
  for (std::string line; std::getline(calls, line);) {
    if (line.find("clone") == std::string::npos ||
        line.find("= -1") != std::string::npos ||
        line.find("resumed>") != std::string::npos) {
      continue;
    }
    std::istringstream words(line);
    std::string pid;
    double when = 0;
    words >> pid >> when;
    threads += when < fed;
  }
  // Three workers for the name before the wait, three for the batch that
  // waits; the end of the list may take one more batch, after the wait.
  EXPECT_GE(threads, 3);
  EXPECT_LE(threads, 6);
}

}  // namespace
}  // namespace quickfp
