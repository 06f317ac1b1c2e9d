// End to end on POSIX: qfpsum's progress line against every kind of list and
// every end of a run, and its output left as whole lines by concurrent runs
// into one pipe and by a file that cannot grow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "sum_lines.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::ToolWrapper;

// The rows a terminal shows after `bytes`: a carriage return goes back to the
// row's start, a newline to the next row, other bytes overwrite in place;
// trailing spaces dropped.
std::vector<std::string> Screen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (const char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else {
      std::string& row = rows.back();
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
  }
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The rows of `screen` that show a progress line.
std::vector<std::string> ProgressRows(const std::vector<std::string>& screen) {
  std::vector<std::string> rows;
  for (const std::string& row : screen) {
    if (row.find(" files/s") != std::string::npos) rows.push_back(row);
  }
  return rows;
}

class ProgressTest : public testing_support::ToolRunTest {
 protected:
  // Runs `script` in bash in the test's folder, $Q naming qfpsum through the
  // tool's wrapper and $T naming it unwrapped (for runs a signal ends,
  // which no leak check can follow); standard error on a terminal when
  // `terminal`.
  RunResult Shell(const std::string& script, bool terminal = false) const {
    RunOptions options;
    options.program = "/bin/bash";
    options.stderr_terminal = terminal;
    options.env = {
        "Q=" + testing_support::WrappedCommand(testing_support::QfpsumPath()),
        "T=" + testing_support::QfpsumPath()};
    return ToolRunTest::Shell(script, testing_support::ShellTools::kWrapped,
                              options);
  }
};

TEST_F(ProgressTest, ChangesNothingOnStandardOutputForAnySource) {
  File("a", "1");
  File("b", std::string(40000, 'b'));
  File("d/c", "333");
  File("names", "a\nb\n\nd/c\n");
  File("list", "# saved\n" + Qfpsum({"a", "b", "d/c"}).out + "# end\n");
  File("saved", "000 1  d/gone\n");
  struct Case {
    const char* name;
    const char* script;  // PROGRESS stands where --progress goes
  };
  const Case cases[] = {
      {"a file", "$Q PROGRESS --files-from=names"},
      {"a pipe", "cat names | $Q PROGRESS --files-from=-"},
      {"/dev/stdin a pipe", "cat names | $Q PROGRESS --files-from=/dev/stdin"},
      {"/dev/stdin a file", "$Q PROGRESS --files-from=/dev/stdin < names"},
      {"process substitution", "$Q PROGRESS --files-from=<(cat names)"},
      {"a FIFO",
       "rm -f fifo; mkfifo fifo; cat names > fifo & "
       "$Q PROGRESS --files-from=fifo; s=$?; wait; exit $s"},
      {"standard input as a file", "cat b | $Q PROGRESS a - d/c"},
      {"a walk", "$Q PROGRESS -r d a"},
      {"-c of a file", "$Q PROGRESS -c list"},
      {"-c of a pipe", "cat list | $Q PROGRESS -c"},
      {"-c of process substitution", "$Q PROGRESS -c <(cat list)"},
      {"-c of a FIFO",
       "rm -f fifo; mkfifo fifo; cat list > fifo & "
       "$Q PROGRESS -c fifo; s=$?; wait; exit $s"},
      {"--audit of a file", "$Q PROGRESS -r --audit=saved d"},
      {"--audit of process substitution",
       "$Q PROGRESS -r --audit=<(cat saved) d"},
      {"--audit of a pipe", "cat saved | $Q PROGRESS -r --audit=- d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = c.script;
    const std::size_t at = script.find("PROGRESS");
    std::string plain_script = script;
    plain_script.replace(at, 8, "");
    std::string shown_script = script;
    shown_script.replace(at, 8, "--progress");
    const RunResult plain = Shell(plain_script);
    const RunResult shown = Shell(shown_script, true);
    EXPECT_NE(plain.out, "");
    EXPECT_EQ(shown.out, plain.out);
    EXPECT_EQ(shown.status, plain.status) << shown.err;
    // The line was drawn, and ended with the figures of the whole run.
    EXPECT_EQ(ProgressRows(Screen(shown.err)).size(), 1U) << shown.err;
  }
}

TEST_F(ProgressTest, CountsOnlyTheFilesOfAListAndNeverTakesAPauseForItsEnd) {
  File("a", "1");
  File("c", "333");
  File("e", "55555");
  const std::string saved = Qfpsum({"a", "c"}).out;
  File("list", "# one\n" + saved + "# two\n\n# three\n");
  // Comments and blank lines are no files left.
  const RunResult check = Shell("$Q --progress -c list", true);
  EXPECT_EQ(check.out, "a: OK\nc: OK\n");
  EXPECT_TRUE(std::regex_search(check.err,
                                std::regex("\r2 files, [0-9]+ files/s, 0 left, "
                                           "0:00:00 left\n$")))
      << check.err;
  // With -w too, where improper lines are reported in their turn.
  const RunResult warned = Shell("$Q --progress -c -w list", true);
  EXPECT_EQ(warned.out, "a: OK\nc: OK\n");
  EXPECT_TRUE(std::regex_search(warned.err,
                                std::regex("\r2 files, [0-9]+ files/s, 0 left, "
                                           "0:00:00 left\n$")))
      << warned.err;
  // A list fed slowly is not known whole until it ends: no files left are
  // shown before, for a pause is no end. Each name is given only once the
  // line of the one before is out, however slow the run.
  const RunResult slow = Shell(
      "rm -f names; mkfifo names; $Q --progress --files-from=names > out & "
      "exec 3>names; for n in a c e; do echo $n >&3; "
      "for i in $(seq 1200); do grep -q \"  $n\\$\" out && break; "
      "sleep 0.05; done; done; exec 3>&-; wait $!; cat out",
      true);
  EXPECT_EQ(testing_support::Names(slow.out), "a\nc\ne\n");
  EXPECT_FALSE(
      std::regex_search(slow.err, std::regex("\r[12] files[^\r\n]*left")))
      << slow.err;
  EXPECT_TRUE(std::regex_search(
      slow.err,
      std::regex("\r3 files, [0-9]+ files/s, 0 left, 0:00:00 left\n$")))
      << slow.err;
}

TEST_F(ProgressTest, IsErasedBeforeOutputToTheSameTerminalAndAtEveryEnd) {
  if (std::system("command -v script >/dev/null") != 0) {
    GTEST_SKIP() << "no script";
  }
  for (int i = 0; i < 30; ++i) File("d/" + std::to_string(i), "x");
  const std::string plain = Shell("$Q -r d").out;
  // Standard output and standard error on one terminal: each row is a line
  // of the output but the last, the progress line ended.
  const RunResult both =
      Shell("script -qec \"$Q --progress -r d\" /dev/null < /dev/null");
  std::vector<std::string> rows = Screen(both.out);
  ASSERT_FALSE(rows.empty()) << both.out;
  EXPECT_TRUE(
      std::regex_match(rows.back(), std::regex("30 files, [0-9]+ files/s.*")))
      << both.out;
  rows.pop_back();
  std::ostringstream shown;
  for (const std::string& row : rows) shown << row << '\n';
  EXPECT_EQ(shown.str(), plain) << both.out;
  // A fatal message takes the line's place: a full disk mid-run.
  File(std::string(200, 'n'), "x");
  File("many", [] {
    std::string names;
    for (int i = 0; i < 400; ++i) names += std::string(200, 'n') + "\n";
    return names;
  }());
  const RunResult full =
      Shell("$Q --progress --files-from=many > /dev/full", true);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(
      Screen(full.err),
      std::vector<std::string>{"qfpsum: write error: No space left on device"})
      << full.err;
  // SIGTERM while the run waits on its list, the line drawn.
  const RunResult stopped = Shell(
      "rm -f fifo; mkfifo fifo; exec 3<>fifo; echo d/0 >&3; "
      "$T --progress --files-from=fifo > out & "
      "for i in $(seq 200); do [ -s out ] && break; sleep 0.05; done; "
      "kill -TERM $!; wait $!; echo $?",
      true);
  EXPECT_EQ(stopped.out, "143\n");
  EXPECT_NE(stopped.err.find(" files/s"), std::string::npos) << stopped.err;
  EXPECT_EQ(Screen(stopped.err), std::vector<std::string>{}) << stopped.err;
}

TEST_F(ProgressTest, AFileThatCannotGrowKeepsOnlyWholeLines) {
  // Lines of many lengths, so that the limit cuts one.
  std::string names;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::string(i % 37, 'n') + std::to_string(i);
    File(name, "x");
    names += name + "\n";
  }
  File("names", names);
  for (const char* limit : {"1", "3", "5"}) {
    SCOPED_TRACE(limit);
    // SIGXFSZ ignored, a write past the limit fails with EFBIG.
    const RunResult cut = Shell(std::string("trap '' XFSZ; ulimit -f ") +
                                limit + "; $Q --files-from=names > out");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "qfpsum: write error: File too large\n");
    const RunResult whole = Shell("cat out; printf '|%s' $(wc -c < out)");
    const std::string bytes = whole.out.substr(0, whole.out.rfind('|'));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_LT(bytes.size(), std::stoul(limit) * 1024);
    const RunResult all = Shell("$Q --files-from=names");
    EXPECT_TRUE(all.out.starts_with(bytes));
  }
}

}  // namespace
}  // namespace quickfp
