// End to end on POSIX: the built tool, its standard output bytes, its
// standard error and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel_files_posix.h"
#include "reference_fingerprint.h"
#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::ExpectFailure;
using testing_support::ExpectSilent;
using testing_support::Report;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::Runs;
using testing_support::StdoutTo;
using testing_support::ToolPath;
using testing_support::ToolTest;
using testing_support::TracedToolTest;

using testing_support::kNobody;

// Silence covers every way of not naming a readable target: no path, an option that differs from
// -md5 in case, dashes or spaces or is not the first argument, a path that is empty or blank, a
// name that does not exist, and a directory. The slash after a regular file's name makes the
// lookup fail too, as the name must then be a directory's. Unlike the path, the option is not
// trimmed.
TEST_F(ToolTest, OtherCommandLinesAreSilent) {
  const std::string file = File("a.bin", "0123456789");
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"-md5"},
      {"-MD5", file},
      {"--md5", file},
      {"/md5", file},
      {" -md5", file},
      {"-md5 ", file},
      {"x", "-md5", file},
      {"-md5", ""},
      {"-md5", " \t\r\n"},
      {"-md5", (dir_ / "missing").string()},
      {"-md5", dir_.string()},
      {"-md5", (dir_ / "missing" / "a.bin").string()},
      {"-md5", file + "/"},
  };
  for (const auto& args : lines) {
    SCOPED_TRACE(testing::PrintToString(args));
    ExpectSilent(RunQuickfp(args));
  }
}

// The rows of the test-vector table of the published format.
struct FormatVector {
  std::string input;   // as the table describes it
  std::string output;  // the two lines, CR LF restored
};

// Reads the vectors out of the format document itself, so the test and the published table cannot
// drift apart. A document that cannot be opened gives no lines and so an empty result, which the
// caller must check for.
std::vector<FormatVector> FormatVectors() {
  std::ifstream doc(QUICKFP_FORMAT_DOC);
  std::vector<FormatVector> vectors;
  bool in_table = false;
  // The backquotes around the second cell keep the table's header and separator rows from
  // matching.
  const std::regex row(R"(^\| (.+) \| `(.*)` \|$)");
  for (std::string line; std::getline(doc, line);) {
    // Each second-level heading turns the flag on or off, so rows count only until the next such
    // heading. A deeper heading, "### ", leaves it as it is.
    if (line.starts_with("## ")) in_table = line == "## Test vectors";
    std::smatch cells;
    if (!in_table || !std::regex_match(line, cells, row)) continue;
    std::string output = cells[2];
    // The table shows a line end as one visible sign, which takes three bytes in UTF-8, so its
    // whole length is replaced and not one char. A cell of 000⏎0⏎ becomes "000\r\n0\r\n". The
    // replacement never contains the sign, so the loop ends.
    for (std::size_t at; (at = output.find("\u23CE")) != std::string::npos;) {
      output.replace(at, std::string("\u23CE").size(), "\r\n");
    }
    vectors.push_back({cells[1], output});
  }
  return vectors;
}

// Builds each file from its description in the table, runs the tool on it and compares the output
// byte for byte.
TEST_F(ToolTest, ReportsThePublishedTestVectors) {
  const std::vector<FormatVector> vectors = FormatVectors();
  // Without this check a moved or reworded table would leave nothing to loop over, and the test
  // would pass having tested nothing.
  ASSERT_GE(vectors.size(), 10u) << "no table in " << QUICKFP_FORMAT_DOC;
  // "N × 0xHH" or "N × (i mod 256)"; the sign is U+00D7, in UTF-8.
  const std::regex part("(\\d+) \u00D7 (0x([0-9A-F]{2})|\\(i mod 256\\))");
  for (const FormatVector& vector : vectors) {
    SCOPED_TRACE(vector.input);
    std::string bytes;
    std::uint64_t sparse_zeros = 0;  // a long run of zeros ends the file
    if (vector.input != "(no bytes)") {
      auto parts =
          std::sregex_iterator(vector.input.begin(), vector.input.end(), part);
      // A description the pattern does not understand must fail here, or it would be tested as an
      // empty file.
      ASSERT_NE(parts, std::sregex_iterator());
      for (; parts != std::sregex_iterator(); ++parts) {
        const std::uint64_t count = std::stoull((*parts)[1]);
        // The long run of zeros is added by growing the file at its end, so no part may follow it.
        ASSERT_EQ(sparse_zeros, 0u);
        // Group 3, the two hex digits, takes part in the match only for the 0xHH form; otherwise
        // the part is the counting pattern.
        if ((*parts)[3].matched) {
          const int value = std::stoi((*parts)[3], nullptr, 16);
          // Zeros beyond 1 MiB (1048576 bytes) are not built in memory: growing the file later
          // gives bytes that read as zero.
          if (value == 0 && count > (1u << 20)) {
            sparse_zeros = count;
          } else {
            bytes.append(count, static_cast<char>(value));
          }
        } else {
          for (std::uint64_t i = 0; i < count; ++i) {
            // The value follows from the byte's offset in the whole file, taken before the byte is
            // added. A first part of 300 bytes runs from 0 to 255 and then from 0 to 43.
            bytes.push_back(static_cast<char>(bytes.size() % 256));
          }
        }
      }
    }
    const std::string file = File("vector", bytes);
    if (sparse_zeros != 0) fs::resize_file(file, bytes.size() + sparse_zeros);
    const RunResult result = RunQuickfp({"-md5", file});
    EXPECT_EQ(result.out, vector.output);
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(ToolTest, TrimsThePathAndIgnoresFurtherArguments) {
  const std::string file = File("a b.bin", std::string(10, '\x01'));
  const std::string expected = Report("100", "10");
  EXPECT_EQ(RunQuickfp({"-md5", "  " + file + " \t"}).out, expected);
  EXPECT_EQ(RunQuickfp({"-md5", file, "more", "-md5"}).out, expected);
  // Only control characters and spaces are trimmed.
  ExpectSilent(RunQuickfp({"-md5", "\xC2\xA0" + file}));
}

// The bytes FF and FE occur in no valid UTF-8, so a tool that converted the name on its way to the
// open would look for another file and stay silent.
TEST_F(ToolTest, ANameThatIsNotUtf8ReachesTheOpen) {
  const std::string file = File("\xFF\xFE-latin1-\xE9.bin", "0123456789");
  EXPECT_EQ(RunQuickfp({"-md5", file}).out, Report("5700", "10"));
}

TEST_F(ToolTest, ASparseFileGivesItsFullSize) {
  const fs::path file = File("sparse", "");
  // 5 GiB is past 32 bits: a size cut to 32 bits would read 1073741824 and not 5368709120. Growing
  // an empty file writes no data.
  fs::resize_file(file, 5ull << 30);
  EXPECT_EQ(RunQuickfp({"-md5", file}).out, Report("000", "5368709120"));
}

// A link gives the outcome of what it leads to: the target's own ten bytes and size, or the
// silence of a directory or of a missing file.
TEST_F(ToolTest, LinksAreFollowed) {
  const std::string file = File("target", std::string(10, '\x02'));
  fs::create_symlink(file, dir_ / "to-file");
  fs::create_directory(dir_ / "sub");
  fs::create_directory_symlink(dir_ / "sub", dir_ / "to-dir");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  EXPECT_EQ(RunQuickfp({"-md5", dir_ / "to-file"}).out, Report("200", "10"));
  ExpectSilent(RunQuickfp({"-md5", dir_ / "to-dir"}));
  ExpectSilent(RunQuickfp({"-md5", dir_ / "dangling"}));
}

// Both paths exist and are no directories, so they get a report, of size 0, where a missing name
// would get silence.
TEST_F(ToolTest, DevicesAndFifosNeverHang) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {fifo.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    const RunResult result = RunQuickfp({"-md5", path});
    // A FIFO's open without a writer would wait until the deadline.
    EXPECT_NE(result.status, testing_support::kTimedOut);
    EXPECT_EQ(result.out, Report("000", "0"));
  }
}

TEST_F(ToolTest, AFileThatCannotBeReadGivesAnEmptyLineAndZero) {
  const std::string file = File("secret", "0123456789");
  // With no permission bits the file still exists and has a size, but an unprivileged open fails.
  // That gives an empty fingerprint line and 0, unlike the silence for a missing file.
  fs::permissions(file, fs::perms::none);
  fs::create_symlink(file, dir_ / "to-secret");
  // Root reads everything: run as an unprivileged user, from a copy of the
  // tool that that user can reach.
  const fs::path tool = dir_ / "quickfp";
  fs::copy_file(ToolPath(), tool);
  RunOptions as_nobody;
  as_nobody.uid = kNobody;
  as_nobody.program = tool;
  const RunResult result = RunQuickfp({"-md5", file}, as_nobody);
  EXPECT_EQ(result.out, Report("", "0"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  // A link exists when its target does; the open is what fails.
  EXPECT_EQ(RunQuickfp({"-md5", dir_ / "to-secret"}, as_nobody).out,
            Report("", "0"));
}

TEST_F(ToolTest, ATerminalGetsTheSameBytes) {
  RunOptions terminal;
  terminal.stdout_to = StdoutTo::kTerminal;
  const RunResult result =
      RunQuickfp({"-md5", File("a", std::string(30, 'A'))}, terminal);
  // 'A' is byte 65, which the fingerprint of thirty of them shows three times in decimal.
  EXPECT_EQ(result.out, Report("656565", "30"));
  EXPECT_EQ(result.status, 0);
}

TEST_F(ToolTest, OutputFailuresEndWithAReportAndStatusOne) {
  const std::string file = File("a", std::string(30, 'A'));
  struct Case {
    StdoutTo stdout_to;
    // A regular expression, hence the escaped full stops.
    std::string message;
  };
  // EIO is errno 5, which is not the table's 5: it reads as its number.
  for (const Case& c : {Case{StdoutTo::kClosed, "I/O error 105\\."},
                        Case{StdoutTo::kDevFull, "Disk full\\."},
                        Case{StdoutTo::kClosedPipe, "I/O error 232\\."},
                        Case{StdoutTo::kHungUpTerminal, "I/O error 5\\."}}) {
    SCOPED_TRACE(c.message);
    RunOptions options;
    options.stdout_to = c.stdout_to;
    const RunResult result = RunQuickfp({"-md5", file}, options);
    ExpectFailure(result, "EInOutError", c.message);
  }
  // A silent run writes nothing, so nothing can fail.
  RunOptions closed;
  closed.stdout_to = StdoutTo::kClosed;
  ExpectSilent(RunQuickfp({"-md5"}, closed));
}

TEST_F(ToolTest, TheReportedOffsetNamesTheRaisingFunction) {
  if (std::system("command -v addr2line >/dev/null") != 0) {
    GTEST_SKIP() << "no addr2line";
  }
  RunOptions options;
  options.stdout_to = StdoutTo::kDevFull;
  // Even an empty file has a report to write, so the full device makes the run fail.
  const RunResult result = RunQuickfp({"-md5", File("a", "")}, options);
  std::smatch offset;
  ASSERT_TRUE(
      std::regex_search(result.err, offset, std::regex("[0-9A-F]{16}")));
  const fs::path names = dir_ / "names";
  // The offset goes to addr2line unchanged, so it must be an address within the tool's file and
  // not one of the running process. With -f the function's name comes on the first line, the only
  // one read below.
  const std::string command = "addr2line -C -f -e '" + ToolPath() + "' 0x" +
                              offset.str() + " > '" + names.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string function;
  std::getline(std::ifstream(names), function);
  EXPECT_EQ(function, "quickfp::TextOutput::Flush()");
}

TEST_F(ToolTest, AFileShorterThanItsSizeEndsWithAReadError) {
  // The kernel's attribute files promise a page and hold a line.
  const std::string attribute = testing_support::SysfsAttribute();
  if (attribute.empty()) GTEST_SKIP() << "no sysfs attribute file here";
  const RunResult result = RunQuickfp({"-md5", attribute});
  // The read fails before any of the report is written, so no partial output may appear.
  EXPECT_EQ(result.out, "");
  ExpectFailure(result, "EReadError", "Stream read error\\.");
}

TEST_F(ToolTest, AFileChangingUnderTheRunNeverCrashesIt) {
  // While the tool runs again and again, the file is removed, replaced by a
  // directory, rewritten and truncated: every run must end in one of the
  // outcomes the tool defines.
  const fs::path path = dir_ / "moving";
  const std::string bytes(40000, '\x07');
  std::atomic<bool> done{false};
  std::thread mutator([&] {
    for (unsigned round = 0; !done; ++round) {
      // The calls that take this error code report through it instead of throwing; an exception
      // leaving the thread's function would end the whole test program.
      std::error_code ignored;
      switch (round % 4) {
        case 0:
          std::ofstream(path, std::ios::binary) << bytes;
          break;
        case 1:
          // The new size runs through 0 to 6000 in steps of 1000, always below the 40000 bytes
          // just written, so a run that has already taken the old size can find the file too
          // short.
          fs::resize_file(path, std::uintmax_t{round % 7} * 1000, ignored);
          break;
        case 2:
          fs::remove(path, ignored);
          // The directory takes the file's name, so a run may meet it between its look at the path
          // and its open.
          fs::create_directory(path, ignored);
          break;
        case 3:
          fs::remove_all(path, ignored);
          break;
      }
    }
  });
  const std::regex read_error(
      "Exception EReadError in module quickfp at [0-9A-F]{16}\\.\r\n"
      "Stream read error\\.\r\n\r\n");
  // The fingerprint may be missing, for a file that was there when looked up but could not be
  // opened; the size line is always present.
  const std::regex report("(\\d{3,18})?\r\n\\d+\r\n");
  int reported = 0;
  for (int run = 0, runs = Runs(300, 30); run < runs; ++run) {
    const RunResult result = RunQuickfp({"-md5", path});
    SCOPED_TRACE(result.out + result.err);
    if (result.status == 1) {
      EXPECT_EQ(result.out, "");
      EXPECT_TRUE(std::regex_match(result.err, read_error));
    } else {
      ASSERT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(result.out.empty() || std::regex_match(result.out, report));
      reported += !result.out.empty();
    }
  }
  // The thread uses this function's locals by reference, so it must be stopped and joined before
  // they go.
  done = true;
  mutator.join();
  // Silence is an allowed outcome, so at least one run must have found the file for the test to
  // mean anything.
  EXPECT_GT(reported, 0);
}

TEST_F(ToolTest, RandomFilesMatchTheReference) {
  // A fixed seed makes a failure repeatable. It fits in 32 bits, so the shift by 33 makes the
  // first size 0: the empty file is always among those tested.
  std::uint64_t state = 0x9F45AC0E;
  for (int i = 0, files = Runs(150, 20); i < files; ++i) {
    const std::size_t size = static_cast<std::size_t>(state >> 33) % 100001;
    const std::string bytes = testing_support::RandomBytes(state, size);
    const RunResult result = RunQuickfp({"-md5", File("random", bytes)});
    ASSERT_EQ(result.out, testing_support::ReferenceReport(bytes))
        << "file " << i << " of " << size << " bytes";
    ASSERT_EQ(result.status, 0);
  }
}

// Runs the tool under strace, tracing `calls`; returns the lines of writes to
// standard output, of closes and of calls naming the last argument, with runs
// of spaces folded.
std::vector<std::string> Trace(const std::vector<std::string>& args,
                               const std::string& calls, StdoutTo stdout_to,
                               const fs::path& trace) {
  RunOptions options;
  options.stdout_to = stdout_to;
  options.program = "strace";
  options.wrapped = false;
  options.env = {"ASAN_OPTIONS=detect_leaks=0"};  // no leak check under ptrace
  // The trace goes to a file of its own, apart from the tool's standard error. The tool and its
  // arguments must come after strace's options.
  std::vector<std::string> strace_args = {"-qq", "-e",  "trace=" + calls,
                                          "-o",  trace, ToolPath()};
  strace_args.insert(strace_args.end(), args.begin(), args.end());
  const RunResult result = RunQuickfp(strace_args, options);
  EXPECT_EQ(result.status, 0) << result.err;
  std::ifstream lines(trace);
  std::vector<std::string> traced;
  for (std::string line; std::getline(lines, line);) {
    // Only the tool's own calls: a sanitizer's runtime makes some of its own.
    if (line.starts_with("write(1,") || line.starts_with("close(") ||
        line.find('"' + args.back() + '"') != std::string::npos) {
      // strace pads the space before the result to line it up, so folding is what lets callers
      // compare whole lines.
      traced.push_back(std::regex_replace(line, std::regex(" +"), " "));
    }
  }
  return traced;
}

// On a pipe both lines leave in one write of 12 bytes, 6 + 2 + 2 + 2; on a terminal they leave as
// 8 and then 4. The raw strings hold backslashes because strace prints CR and LF as escapes.
TEST_F(TracedToolTest, AFileOrPipeGetsOneWriteAndATerminalOnePerLine) {
  const std::string file = File("a", std::string(30, 'A'));
  EXPECT_EQ(
      Trace({"-md5", file}, "write", StdoutTo::kPipe, dir_ / "trace"),
      std::vector<std::string>{R"(write(1, "656565\r\n30\r\n", 12) = 12)"});
  EXPECT_EQ(Trace({"-md5", file}, "write", StdoutTo::kTerminal, dir_ / "trace"),
            (std::vector<std::string>{R"(write(1, "656565\r\n", 8) = 8)",
                                      R"(write(1, "30\r\n", 4) = 4)"}));
}

TEST_F(TracedToolTest, EveryDescriptorOpenedIsClosed) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {File("a", std::string(40000, 'x')),
                                  fifo.string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    // The descriptors open at this point of the trace. The system reuses a number once it is
    // closed, so each close must take its number out again.
    std::set<std::string> open;
    int opens = 0;
    for (const std::string& line : Trace({"-md5", path}, "openat,open,close",
                                         StdoutTo::kPipe, dir_ / "trace")) {
      std::smatch fd;
      if (std::regex_search(line, fd,
                            std::regex(R"(^open(at)?\(.* = (\d+)$)"))) {
        // Only a successful open ends in a plain number; a failed one shows -1 and an error name,
        // and does not match.
        open.insert(fd[2]);
        ++opens;
      } else if (std::regex_search(line, fd,
                                   std::regex(R"(^close\((\d+)\) = 0)"))) {
        // Trace keeps every close but only the opens that name the path, so a number may be absent
        // here, and erasing it then does nothing.
        open.erase(fd[1]);
      }
    }
    // Also guards the next check, which an empty trace would pass.
    EXPECT_EQ(opens, 1);  // the file, once
    EXPECT_TRUE(open.empty()) << "left open: " << testing::PrintToString(open);
  }
}

}  // namespace
}  // namespace quickfp
