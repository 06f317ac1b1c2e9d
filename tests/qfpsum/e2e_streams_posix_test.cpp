// The options that shape a run's names and lines (--relative, -C, --json) on
// every kind of stream: the list from a file, a pipe, a FIFO or process
// substitution; the output to a pipe, a terminal, a full disk or a file that
// cannot grow; a stop signal while the output waits on its reader; runs
// writing into one pipe.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tool_test_posix.h"

namespace quickfp {
namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ShellTools;
using testing_support::StdoutTo;

class StreamsTest : public testing_support::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    for (int i = 0; i < 40; ++i) {
      File("d/sub" + std::to_string(i % 4) + "/f" + std::to_string(i),
           std::string(static_cast<std::size_t>(i) * 300,
                       static_cast<char>('a' + i % 26)));
    }
    File("d/odd\nname", "odd");
    std::string names;
    for (int i = 0; i < 40; i += 3) {
      names += "sub" + std::to_string(i % 4) + "/f" + std::to_string(i) + "\n";
    }
    File("d/names", names);
  }

  // Runs `script` in bash, $QFPSUM naming qfpsum under the suite's wrapper
  // unless `tools` says otherwise (a run a signal ends, which no leak check
  // can follow).
  RunResult Bash(const std::string& script,
                 ShellTools tools = ShellTools::kWrapped) {
    RunOptions options;
    options.program = "/bin/bash";
    return Shell(script, tools, options);
  }

  // The option sets under test, each with the words that run it on the
  // names of d/names (read from LIST, a path from the test's folder).
  struct Options {
    const char* what;
    std::string words;
  };
  static std::vector<Options> OptionSets() {
    return {{"--json", "-C d --json --files-from=LIST"},
            {"--relative", "-C d --relative --files-from=LIST"},
            {"-C", "-C d --files-from=LIST"}};
  }
};

TEST_F(StreamsTest, ListsFromAnySourceGiveTheSameBytes) {
  for (const Options& set : OptionSets()) {
    SCOPED_TRACE(set.what);
    const auto with = [&](const std::string& list) {
      std::string words = set.words;
      return words.replace(words.find("LIST"), 4, list);
    };
    const RunResult file = Bash("$QFPSUM " + with("$PWD/d/names"));
    ASSERT_EQ(file.status, 0) << file.err;
    ASSERT_FALSE(file.out.empty());
    const std::string sources[] = {
        "cat d/names | $QFPSUM " + with("-"),
        "rm -f fifo; mkfifo fifo; (cat d/names > fifo &); $QFPSUM " +
            with("$PWD/fifo"),
        "$QFPSUM " + with("<(cat d/names)"),
        // Into a pipe, and a terminal's lines as a file's.
        "$QFPSUM " + with("$PWD/d/names") + " | cat",
    };
    for (const std::string& source : sources) {
      SCOPED_TRACE(source);
      const RunResult run = Bash(source);
      EXPECT_EQ(run.out, file.out);
      EXPECT_EQ(run.err, file.err);
      EXPECT_EQ(run.status, 0);
    }
  }
}

TEST_F(StreamsTest, ATerminalGetsTheLinesAPipeGets) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "-r", "d"},
        std::vector<std::string>{"--relative", "-r", "d"},
        std::vector<std::string>{"-C", "d", "--json", "-r"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult piped = Qfpsum(args);
    RunOptions options;
    options.stdout_to = StdoutTo::kTerminal;
    const RunResult shown = Qfpsum(args, options);
    EXPECT_EQ(shown.out, piped.out);
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
}

TEST_F(StreamsTest, AFullDiskOrAFileThatCannotGrowKeepsWholeLines) {
  for (const char* option : {"--json", "--relative"}) {
    SCOPED_TRACE(option);
    const std::string run = std::string("$QFPSUM -j 2 ") + option + " -r d";
    const RunResult full = Bash(run + " > /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "qfpsum: write error: No space left on device\n");
    const RunResult whole = Bash(run);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // A file limited to 1 KiB: what it holds is the first whole lines.
    const RunResult cut =
        Bash("trap '' XFSZ; ulimit -f 1; " + run + " > out; echo $?; cat out");
    const std::size_t status_end = cut.out.find('\n');
    ASSERT_NE(status_end, std::string::npos);
    EXPECT_EQ(cut.out.substr(0, status_end), "1");
    const std::string kept = cut.out.substr(status_end + 1);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), whole.out.size());
    EXPECT_EQ(whole.out.substr(0, kept.size()), kept);
    EXPECT_EQ(kept.back(), '\n');
  }
}

TEST_F(StreamsTest, AStopSignalMidWriteLeavesWholeObjects) {
  // Enough lines to fill a pipe nobody reads; the run is stopped while it
  // waits, then the pipe is read to its end.
  std::string big(120, 'n');
  for (int i = 0; i < 1500; ++i) File("big/" + big + std::to_string(i), "x");
  const RunResult stopped = Bash(
      "rm -f p; mkfifo p; exec 3<>p; "
      "$QFPSUM -j 2 --json --relative -r big >&3 & pid=$!; "
      "for i in $(seq 600); do "
      "  grep -q pipe_write /proc/$pid/wchan 2>/dev/null && break; "
      "  sleep 0.05; done; "
      "kill -TERM $pid; exec 4<p; exec 3>&-; cat <&4 > got & reader=$!; "
      "wait $pid; echo \"status $?\" >&2; wait $reader; cat got",
      ShellTools::kBare);
  EXPECT_NE(stopped.err.find("status 143"), std::string::npos) << stopped.err;
  ASSERT_FALSE(stopped.out.empty());
  EXPECT_EQ(stopped.out.back(), '\n');
  std::size_t start = 0;
  int objects = 0;
  while (start < stopped.out.size()) {
    const std::size_t end = stopped.out.find('\n', start);
    const std::string line = stopped.out.substr(start, end - start);
    EXPECT_TRUE(line.starts_with("{\"status\":\"ok\",\"name\":\"n") &&
                line.ends_with("}"))
        << line;
    ++objects;
    start = end + 1;
  }
  EXPECT_GT(objects, 0);
  EXPECT_LT(objects, 1500) << "the run was not stopped mid-way";
}

TEST_F(StreamsTest, RunsIntoOnePipeNeverTearEachOthersLines) {
  // Lines of several lengths, so that a pipe's pieces fall within them;
  // JSON objects too, which end in a newline with -z all the same.
  std::string names;
  for (int i = 0; i < 40; ++i) {
    const std::string name =
        std::string(20 + i * 5, static_cast<char>('a' + i % 26)) + "_" +
        std::to_string(i);
    File(name, std::string(i, 'x'));
    names += name + "\n";
  }
  std::string list;
  for (int i = 0; i < 60; ++i) list += names;
  File("names", list);
  struct Case {
    const char* options;
    int tries;  // without a wrapper; one in five of them under one
  };
  for (const Case c : {Case{"", 10}, Case{"--json", 5}, Case{"--json -z", 5}}) {
    SCOPED_TRACE(c.options);
    const std::string run =
        "$QFPSUM " + std::string(c.options) + " --files-from=names";
    std::set<std::string> lines;
    std::istringstream each(Bash(run).out);
    for (std::string line; std::getline(each, line);) lines.insert(line);
    ASSERT_EQ(lines.size(), 40U);
    const int tries =
        testing_support::ToolWrapper().empty() ? c.tries : c.tries / 5;
    std::string three_runs = "(";
    for (int r = 0; r < 3; ++r) three_runs.append(run).append(" & ");
    three_runs.append("wait) | cat");
    for (int t = 0; t < tries; ++t) {
      const RunResult three = Bash(three_runs);
      ASSERT_EQ(three.status, 0) << three.err;
      std::istringstream got(three.out);
      int count = 0;
      int torn = 0;
      for (std::string line; std::getline(got, line); ++count) {
        if (lines.count(line) == 0) ++torn;
      }
      EXPECT_EQ(torn, 0) << "try " << t;
      EXPECT_EQ(count, 3 * 40 * 60);
    }
  }
}

}  // namespace
}  // namespace quickfp
