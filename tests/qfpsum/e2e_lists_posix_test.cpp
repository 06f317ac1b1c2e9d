// End to end on POSIX: the lists qfpsum reads and writes. Names round-trip
// through a check, a name that cannot be a path fails alone, checked lists
// are read as md5sum reads its own, and a list read fails the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::ToolWrapper;

// Closes the usage errors tested below. Those runs leave standard output empty and exit with
// status 2, where a file or list that fails gives 1.
constexpr char kTry[] = "Try 'qfpsum --help' for more information.\n";

// `before`, a NUL byte and `after`.
std::string WithNul(const std::string& before, const std::string& after) {
  // The NUL goes in as a char, because a string literal converted to std::string would end at it
  // and lose the rest.
  return before + '\0' + after;
}

// Relies on the tool running in the test's folder, so that lists and expected messages can use
// bare names. File here hides the base fixture's, which returns the whole path, and returns the
// name it was given, ready to be an argument.
class QfpsumListsTest : public testing_support::ToolRunTest {
 protected:
  // Runs the tool with the `occurrence`-th read of `list` failing with EIO.
  RunResult WithListReadFailing(const std::string& list, int occurrence,
                                const std::vector<std::string>& args) {
    // strace does the failing. -P narrows it to calls on the list, so `when` counts reads of that
    // file and not those of libraries or of the files fingerprinted. Its own trace goes to
    // /dev/null, which keeps it out of the standard error that the tests compare.
    return Traced(
        {"-o", "/dev/null", "-P", Path(list), "-e", "trace=read", "-e",
         "inject=read:error=EIO:when=" + std::to_string(occurrence)},
        args);
  }

  // Writes `bytes` to the file `name` in the test's folder; returns `name`.
  std::string File(const std::string& name, const std::string& bytes) {
    // Opening truncates, so a second call with the same name replaces the content, which is how
    // tests change a file after saving its figures. The temporary stream closes at the end of the
    // statement, so the bytes are on disk before the tool starts.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return name;
  }

  // For strace's arguments and other uses that need the whole path, where File gives the bare
  // name.
  std::string Path(const std::string& name) { return dir_ / name; }
};

// The tool's own output becomes the list it then checks, so writer and reader must agree on the
// escapes. A name holding a CR, a newline or a backslash is escaped and its line starts with a
// backslash; the other names stand as they are.
TEST_F(QfpsumListsTest, RoundTripsEveryNameThroughACheck) {
  // "data\r" is the file whose CR a check could take for a line end, and
  // "data" the other file it would then check in its place.
  const std::vector<std::string> names = {"data\r",    "data",        "a\rb",
                                          "new\nline", "back\\slash", "\\r",
                                          "#hash",     " lead"};
  // The name is part of the content, so no two files hold the same bytes and a check that opened
  // the wrong one would fail.
  for (const std::string& name : names) File(name, "first " + name);
  RunResult saved = Qfpsum(names);
  ASSERT_EQ(saved.status, 0) << saved.err;
  // The names are printed in the order given, so the first line is that of "data\r" and must carry
  // the mark of an escaped name.
  EXPECT_TRUE(saved.out.starts_with("\\")) << saved.out;
  // The size is 6 bytes of "first " and 5 of "data\r", 11 in all; the CR shows as a backslash and
  // an r.
  EXPECT_NE(saved.out.find(" 11  data\\r\n"), std::string::npos) << saved.out;
  File("list", saved.out);
  const RunResult same = Qfpsum({"-c", "list"});
  // The file named backslash, r shows as three backslashes and an r: the mark, the escaped
  // backslash, then a plain r. A real CR would have only one backslash after the mark, so the two
  // names stay apart.
  EXPECT_EQ(same.out,
            "\\data\\r: OK\ndata: OK\n\\a\\rb: OK\n\\new\\nline: OK\n"
            "\\back\\\\slash: OK\n\\\\\\r: OK\n#hash: OK\n lead: OK\n");
  EXPECT_EQ(same.err, "");
  EXPECT_EQ(same.status, 0);

  // "data" keeps its bytes. As --quiet drops the OK lines, the single FAILED line also shows that
  // the other seven names still match.
  File("data\r", "changed");
  const RunResult changed = Qfpsum({"-c", "--quiet", "list"});
  EXPECT_EQ(changed.out, "\\data\\r: FAILED\n");
  EXPECT_EQ(changed.status, 1);
}

// Bad names are mixed with good ones in a list of names, from a file and from a pipe, and then in
// a checked list. The good ones must still give their lines while the run ends with status 1.
TEST_F(QfpsumListsTest, FailsANameThatCannotBeAPathAndNoOther) {
  File("x1", "x1's bytes");
  const std::string x1 = Qfpsum({"x1"}).out;
  // The longest path the system opens, and one slash more.
  const std::string longest = "." + std::string(PATH_MAX - 4, '/') + "x1";
  // Swaps the leading "." for "./", which makes PATH_MAX bytes. `longest` has 1 + (PATH_MAX - 4) +
  // 2 = PATH_MAX - 1, which leaves room for the closing NUL; both would lead to x1 if length did
  // not matter.
  const std::string too_long = "./" + longest.substr(1);
  ASSERT_EQ(longest.size(), PATH_MAX - 1);
  // For a list of names, the message shows the first PATH_MAX - 1 bytes and then three dots.
  const std::string shown_too_long = too_long.substr(0, PATH_MAX - 1) + "...";
  // `list` is the exact bytes of the list, and `err` also labels the case in a failure's trace.
  // The status is not a field, since each case holds one bad name and so ends with 1.
  struct Case {
    std::string list;
    std::vector<std::string> options;
    std::string out;
    std::string err;
  };
  // In the first case a name cut at its NUL would become x1 and print a second line for it; only
  // one is expected. The second case also leaves its last name without a newline, and that name
  // must still be read.
  const Case cases[] = {
      {WithNul("x1", "garbage\nx1\n"),
       {},
       x1,
       // Shown on standard error quoted, the NUL escaped.
       "qfpsum: 'x1'$'\\0''garbage': Name holds a NUL byte\n"},
      {too_long + "\n" + longest + "\nx1",
       {},
       Qfpsum({longest}).out + x1,
       "qfpsum: " + shown_too_long + ": File name too long\n"},
      {too_long + '\0' + "x1" + '\0',
       {"-0"},
       x1,
       "qfpsum: " + shown_too_long + ": File name too long\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    File("names", c.list);
    std::vector<std::string> args = {"--files-from=names"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult from_file = Qfpsum(args);
    EXPECT_EQ(from_file.out, c.out);
    EXPECT_EQ(from_file.err, c.err);
    EXPECT_EQ(from_file.status, 1);
    // The same names on standard input.
    std::string command = "\"$QFPSUM\" --files-from=-";
    // Options are added without quotes, which holds while they have nothing special to the shell,
    // as with -0.
    for (const std::string& option : c.options) command += " " + option;
    const RunResult piped = Shell("cat names | " + command);
    EXPECT_EQ(piped.out, c.out);
    EXPECT_EQ(piped.err, c.err);
    EXPECT_EQ(piped.status, 1);
  }

  // In a checked list, in the order of its lines.
  File("list", x1 + "000 5  " + WithNul("x1", "junk\n") + x1 + "000 0  " +
                   too_long + "\n" + x1);
  // The list has five entries: x1, the NUL name, x1, the long name, x1. A good line after each bad
  // one shows that reading picks up again at the right byte.
  const RunResult checked = Qfpsum({"-c", "list"});
  // Standard output gives the NUL as a raw byte, while standard error quotes and escapes it.
  EXPECT_EQ(checked.out, "x1: OK\n" + WithNul("x1", "junk") +
                             ": FAILED open or read\nx1: OK\n" + too_long +
                             ": FAILED open or read\nx1: OK\n");
  // The long name appears whole here, without the three dots that a list of names gives it.
  EXPECT_EQ(checked.err,
            "qfpsum: 'x1'$'\\0''junk': Name holds a NUL byte\n"
            "qfpsum: " +
                too_long +
                ": File name too long\n"
                "qfpsum: WARNING: 2 listed files could not be read\n");
  EXPECT_EQ(checked.status, 1);
  // Returns instead of skipping, since the checks above have already counted; only the rest needs
  // strace. The shell's `command -v` gives a nonzero status when strace is not found.
  if (!ToolWrapper().empty() || std::system("command -v strace >/dev/null")) {
    return;
  }
  // No file is opened for the name that cannot be one.
  File("list", "000 5  " + WithNul("x1", "junk\n"));
  // -f follows threads and child processes too, so an open made by a worker would also be in the
  // trace.
  const RunResult traced = Traced(
      {"-f", "-o", Path("calls"), "-e", "trace=openat,open"}, {"-c", "list"});
  EXPECT_EQ(traced.status, 1);
  std::ifstream calls(dir_ / "calls");
  const std::string trace{std::istreambuf_iterator<char>(calls), {}};
  // Shows that the trace did record the tool's opens; without this, an empty trace would pass the
  // next check.
  EXPECT_NE(trace.find("\"list\""), std::string::npos) << trace;
  // The kernel reads a path up to its NUL, so an open of the bad name would be traced as "x1".
  EXPECT_EQ(trace.find("\"x1\""), std::string::npos) << trace;
}

// The limit makes the test: a reader that stored a whole name would run out of memory, so reaching
// x1 shows that the excess is read past and dropped.
TEST_F(QfpsumListsTest, HoldsNoMoreOfANameThanAPath) {
  if (!ToolWrapper().empty() || QUICKFP_TOOL_INSTRUMENTED != 0) {
    GTEST_SKIP() << "a wrapper or the sanitizers need the memory";
  }
  // 100 MB names, in a run allowed far less memory than one of them: each
  // is an error for that name, and the names after it are read.
  File("x1", "x1's bytes");
  const std::string x1 = Qfpsum({"x1"}).out;
  const std::string huge = "head -c 100000000 /dev/zero | tr '\\0' a";
  // The unit is KiB, so this is about 61 MB of address space against a name of 100 MB. It is set
  // inside the subshell of the tool alone, leaving head and tr unlimited, and && keeps the tool
  // from running without it.
  const std::string limit = "ulimit -v 60000 && ";
  const RunResult listed = Shell("{ " + huge + "; echo; echo x1; } | (" +
                                 limit + "\"$QFPSUM\" -j 1 --files-from=-)");
  EXPECT_EQ(listed.out, x1);
  EXPECT_TRUE(listed.err.ends_with("aaa...: File name too long\n"))
      << listed.err.substr(0, 200);
  // The message must be cut as well: a name of about PATH_MAX bytes fits in this bound, 100 MB
  // does not.
  EXPECT_LT(listed.err.size(), 2 * PATH_MAX);
  EXPECT_EQ(listed.status, 1);
  File("x1.qfp", x1);
  const RunResult checked =
      Shell("{ printf '000 0  '; " + huge + "; echo; cat x1.qfp; } | (" +
            limit + "\"$QFPSUM\" -j 1 -c)");
  EXPECT_TRUE(checked.out.ends_with("aaa...: FAILED open or read\nx1: OK\n"))
      << checked.out.substr(0, 200);
  EXPECT_EQ(checked.status, 1);
}

TEST_F(QfpsumListsTest, ReadsACheckedListAsMd5sumReadsItsOwn) {
  File("f", "some bytes");
  const std::string line = Qfpsum({"f"}).out;
  // Empty lines, a lone CR and comments are passed over; blanks before a
  // line are taken; a line of blanks, or a comment after them, is improper.
  File("list", "\n" + line + "\r\n#" + line + "  " + line + "\t\\" + line +
                   "  #x\n \n \t\n" + line.substr(0, line.size() - 1) + "\r\n");
  // Four lines count: the plain one, the one after two blanks, the one after a tab and a
  // backslash, and the one ending in CR LF. Three are improper: "  #x", " " and " \t". The empty
  // line, the lone CR and the line starting with # are in neither count.
  const RunResult checked = Qfpsum({"-c", "list"});
  EXPECT_EQ(checked.out, "f: OK\nf: OK\nf: OK\nf: OK\n");
  EXPECT_EQ(checked.err, "qfpsum: WARNING: 3 lines are improperly formatted\n");
  // Improper lines only warn; it takes --strict to make them fail the run.
  EXPECT_EQ(checked.status, 0);
  // A list of nothing but skipped lines has no line to check.
  File("comments", "# saved\n\n");
  const RunResult none = Qfpsum({"-c", "comments"});
  EXPECT_EQ(
      none.err,
      "qfpsum: comments: no properly formatted fingerprint lines found\n");
  EXPECT_EQ(none.status, 1);
}

// Two failures of each kind, so the summary must use its plural forms and must not add one kind to
// another. The messages for single files come before the totals.
TEST_F(QfpsumListsTest, CountsEachKindOfFailureInMd5sumsWords) {
  for (const char* name : {"a", "b", "c", "d"}) File(name, name);
  const std::string saved = Qfpsum({"a", "b", "c", "d"}).out;
  File("list", saved + "junk\nmore junk\n");
  File("a", "longer");
  File("b", "longer");
  fs::remove(dir_ / "c");
  fs::remove(dir_ / "d");
  const RunResult checked = Qfpsum({"-c", "list"});
  EXPECT_EQ(checked.out,
            "a: FAILED\nb: FAILED\nc: FAILED open or read\n"
            "d: FAILED open or read\n");
  EXPECT_EQ(checked.err,
            "qfpsum: c: No such file or directory\n"
            "qfpsum: d: No such file or directory\n"
            "qfpsum: WARNING: 2 lines are improperly formatted\n"
            "qfpsum: WARNING: 2 listed files could not be read\n"
            "qfpsum: WARNING: 2 computed fingerprints did NOT match\n");
  EXPECT_EQ(checked.status, 1);
}

TEST_F(QfpsumListsTest, FailsTheRunForAFileThatIsMissingAlone) {
  File("gone", "");
  // Saved while the file still exists, so the line is well formed and only the file is missing at
  // the check.
  File("list", Qfpsum({"gone"}).out);
  fs::remove(dir_ / "gone");
  const RunResult checked = Qfpsum({"-c", "list"});
  EXPECT_EQ(checked.out, "gone: FAILED open or read\n");
  EXPECT_EQ(checked.status, 1);
}

// The same names go in as arguments, as a newline list, as a NUL list and as a checked list, and
// the results must agree. A name broken at a buffer's edge would be another path or none.
TEST_F(QfpsumListsTest, ReadsListsLongerThanItsBuffer) {
  // Names of the same file, of lengths that put every byte of a name at a
  // refill of the reader's 64 KiB buffer somewhere, in lists of 200 KB.
  File("f", "one file");
  std::vector<std::string> names;
  std::string list;
  std::string list0;
  for (std::size_t i = 0; list.size() < 200000; ++i) {
    std::string name;
    // Gives names of 1 to 193 bytes, as 0 to 96 copies of "./" stand before the f. The varying
    // lengths shift where lines fall against the buffer's edge.
    for (std::size_t j = 0; j < i % 97; ++j) name += "./";
    name += "f";
    names.push_back(name);
    list += name + "\n";
    list0 += name + '\0';
  }
  // The reference: arguments pass through no list reader, so its buffer cannot affect them.
  const RunResult expected = Qfpsum(names);
  ASSERT_EQ(expected.status, 0);
  File("names", list);
  File("names0", list0);
  EXPECT_EQ(Qfpsum({"--files-from=names", "-j", "3"}).out, expected.out);
  EXPECT_EQ(Qfpsum({"--files-from=names0", "-0"}).out, expected.out);
  File("sums", expected.out);
  const RunResult checked = Qfpsum({"-c", "sums", "-j", "3"});
  // The line count and the absence of FAILED work together: a lost line would show no failure,
  // only a lower count.
  EXPECT_EQ(std::count(checked.out.begin(), checked.out.end(), '\n'),
            static_cast<std::ptrdiff_t>(names.size()));
  EXPECT_EQ(checked.out.find("FAILED"), std::string::npos);
  EXPECT_EQ(checked.status, 0);
}

// Covers a list that cannot be opened, a folder given as a list, and a read that fails after an
// earlier one succeeded.
TEST_F(QfpsumListsTest, FailsTheRunForAListThatCannotBeRead) {
  fs::create_directory(dir_ / "folder");
  for (const char* option : {"--files-from=folder", "--files-from=missing"}) {
    const RunResult result = Qfpsum({option});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1) << option;
  }
  EXPECT_EQ(Qfpsum({"--files-from=folder"}).err,
            "qfpsum: folder: Is a directory\n");
  EXPECT_EQ(Qfpsum({"-c", "missing"}).status, 1);
  if (!ToolWrapper().empty() || std::system("command -v strace >/dev/null")) {
    GTEST_SKIP() << "no strace, or the tool runs under a wrapper";
  }
  // Lines that match, then a read of the list that fails.
  File("f", "");
  std::string lines;
  std::string names;
  for (int i = 0; i < 5000; ++i) {
    lines += "000 0  f\n";
    names += "f\n";
  }
  File("list", lines);
  File("names", names);
  const RunResult checked =
      WithListReadFailing("list", 2, {"-c", "--quiet", "list"});
  // --quiet hides the matching lines, so the read error is all that is reported, and matches alone
  // do not save the status.
  EXPECT_EQ(checked.out, "");
  EXPECT_EQ(checked.err, "qfpsum: list: Input/output error\n");
  EXPECT_EQ(checked.status, 1);
  const RunResult listed =
      WithListReadFailing("names", 2, {"--files-from=names"});
  EXPECT_EQ(listed.err, "qfpsum: names: Input/output error\n");
  EXPECT_EQ(listed.status, 1);
}

TEST_F(QfpsumListsTest, ChecksWithMd5sumsOptions) {
  File("a", "a's bytes");
  File("gone", "");
  File("list", Qfpsum({"a"}).out + "junk\n" + Qfpsum({"gone"}).out +
                   "# comment\nmore junk\n");
  File("gone-list", Qfpsum({"gone"}).out);
  // Only after both lists are saved, since their lines need the figures of an existing file.
  fs::remove(dir_ / "gone");
  const std::string gone = "qfpsum: gone: No such file or directory\n";
  const std::string improper =
      "qfpsum: WARNING: 2 lines are improperly formatted\n";
  const auto warning = [](const std::string& list, int line) {
    return "qfpsum: " + list + ": " + std::to_string(line) +
           ": improperly formatted fingerprint line\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
  };
  // --ignore-missing removes a missing file's line, its message and its share of the summary, but
  // a list in which nothing was verified still fails. --status silences the output and leaves the
  // exit status as it would be.
  const Case cases[] = {
      // Each improper line in its turn among the files, whatever the jobs.
      {{"-c", "-w", "-j", "4", "list"},
       "a: OK\ngone: FAILED open or read\n",
       warning("list", 2) + gone + warning("list", 5) + improper +
           "qfpsum: WARNING: 1 listed file could not be read\n",
       1},
      {{"--check", "--warn", "-j1", "list"},
       "a: OK\ngone: FAILED open or read\n",
       warning("list", 2) + gone + warning("list", 5) + improper +
           "qfpsum: WARNING: 1 listed file could not be read\n",
       1},
      {{"-c", "--ignore-missing", "list"}, "a: OK\n", improper, 0},
      {{"-c", "--ignore-missing", "--strict", "list"}, "a: OK\n", improper, 1},
      {{"-c", "--strict", "--quiet", "gone-list"},
       "gone: FAILED open or read\n",
       gone + "qfpsum: WARNING: 1 listed file could not be read\n",
       1},
      // Of -w and --status the last wins, as in md5sum.
      {{"-c", "--ignore-missing", "--status", "-w", "list"},
       "a: OK\n",
       warning("list", 2) + warning("list", 5) + improper,
       0},
      {{"-c", "--ignore-missing", "-w", "--status", "list"}, "", "", 0},
      {{"-c", "--ignore-missing", "gone-list"},
       "",
       "qfpsum: gone-list: no file was verified\n",
       1},
      {{"-c", "--ignore-missing", "--status", "gone-list"}, "", "", 1},
  };
  for (const Case& c : cases) {
    // Labelled by arguments, as some cases expect no error text that could tell them apart.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult result = Qfpsum(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
  const RunResult piped = Shell("printf 'junk\\n' | \"$QFPSUM\" -c -w");
  EXPECT_EQ(piped.err,
            warning("'standard input'", 1) +
                "qfpsum: 'standard input': no properly formatted fingerprint "
                "lines found\n");
  EXPECT_EQ(piped.status, 1);
}

TEST_F(QfpsumListsTest, EndsLinesWithNulAndChecksSuchListsWithZero) {
  const std::vector<std::string> names = {"a", "new\nline", "data\r",
                                          "back\\slash"};
  std::string lines;
  for (const std::string& name : names) {
    File(name, "bytes of " + name);
    std::string line = Qfpsum({name}).out;
    // Builds the expected -z line from the ordinary one: drop the escape mark if there is one,
    // keep the figures up to the two blanks, then add the raw name and a NUL. With -z nothing is
    // escaped, so the mark must go too.
    line = line.substr(line.starts_with("\\") ? 1 : 0);
    lines += line.substr(0, line.find("  ") + 2) + name + '\0';
  }
  const RunResult saved =
      Qfpsum({"-z", "a", "new\nline", "data\r", "back\\slash"});
  EXPECT_EQ(saved.out, lines);
  EXPECT_EQ(saved.status, 0);
  File("list0", saved.out);
  const std::string all_ok = WithNul("a: OK", "new\nline: OK") + '\0' +
                             WithNul("data\r: OK", "back\\slash: OK") + '\0';
  const RunResult checked = Qfpsum({"-c", "--zero", "list0"});
  EXPECT_EQ(checked.out, all_ok);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.status, 0);
  // The CR before a NUL is the name's: "data\r" changed fails, "data" is
  // never read in its place.
  File("data\r", "changed");
  // Now "data" holds the very bytes listed for "data\r". A check that dropped the CR would find a
  // match and print nothing under --quiet, so the FAILED line proves which file was read.
  File("data", "bytes of data\r");
  const RunResult changed = Qfpsum({"-cz", "--quiet", "list0"});
  EXPECT_EQ(changed.out, std::string("data\r: FAILED") + '\0');
  EXPECT_EQ(changed.status, 1);
}

TEST_F(QfpsumListsTest, ParsesOptionsAsGetoptLongDoes) {
  File("a", "a's bytes");
  const std::string a = Qfpsum({"a"}).out;
  File("list", a);
  File("-c", "a file named -c");
  // Unambiguous prefixes, values after '=' or next, bundled letters, and
  // "--" before a name that looks like an option.
  EXPECT_EQ(Qfpsum({"--che", "--ign", "--stri", "-wj", "2", "list"}).out,
            "a: OK\n");
  // Here -c is a file and not the check option: its size, 15, is the length of "a file named -c".
  const RunResult named = Qfpsum({"--jobs", "2", "--", "-c"});
  EXPECT_TRUE(named.out.ends_with(" 15  -c\n")) << named.out;
  EXPECT_EQ(named.status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // --st fits both --status and --strict, while --stri above fits one. The messages give the long
  // name even when the short option was used, as with -w.
  const Case cases[] = {
      {{"--st", "-c", "list"},
       "qfpsum: option '--st' is ambiguous; possibilities: '--status' "
       "'--strict'\n"},
      {{"-c", "--warn=1", "list"},
       "qfpsum: option '--warn' doesn't allow an argument\n"},
      {{"-w", "a"},
       "qfpsum: the --warn option is meaningful only when verifying "
       "fingerprints\n"},
      {{"--strict", "a"},
       "qfpsum: the --strict option is meaningful only when verifying "
       "fingerprints\n"},
      {{"--ignore-missing", "a"},
       "qfpsum: the --ignore-missing option is meaningful only when "
       "verifying fingerprints\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult result = Qfpsum(c.args);
    // The file named after the option is not fingerprinted: a usage error stops the run before any
    // output.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err + kTry);
    EXPECT_EQ(result.status, 2);
  }
}

// No list is written here, yet the status is 2 and not the 1 of a missing list, so the options are
// refused before the list is opened.
TEST_F(QfpsumListsTest, RefusesToWalkOrReadNamesWhenChecking) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-c", "-r", "list"},
        std::vector<std::string>{"-c", "--files-from=list"}}) {
    const RunResult result = Qfpsum(args);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              std::string("qfpsum: --files-from and --recursive cannot be "
                          "used with --check\n") +
                  kTry);
    EXPECT_EQ(result.status, 2);
  }
}

}  // namespace
}  // namespace quickfp
