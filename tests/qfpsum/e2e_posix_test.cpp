// End to end on POSIX: qfpsum over trees, lists and standard input, its
// check mode and its failures, against what quickfp -md5 prints.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_cases.h"
#include "spawn_posix.h"
#include "sum_lines.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::StdoutTo;

using testing_support::kNobody;

// What qfpsum prints before the name: quickfp's two lines on one.
std::string QuickfpStart(const fs::path& path) {
  // Takes the expected figures from a real run of quickfp on the same path, so the tests compare
  // the two programs and need no stored constants. That run keeps the test's own user, even where
  // qfpsum is run as another.
  return testing_support::FiguresOfReport(RunQuickfp({"-md5", path}).out);
}

// Fixture that checks qfpsum's standard output, standard error and exit status separately. A test
// may leave tree/locked at mode 000, so access is given back here before the base class's
// teardown; an ordinary user could not list or empty the folder otherwise.
class QfpsumTest : public testing_support::ToolRunTest {
 protected:
  void TearDown() override {
    std::error_code ignored;
    // Tests that make no tree/locked get an error here, which the error_code overload stores
    // instead of throwing.
    fs::permissions(dir_ / "tree/locked", fs::perms::owner_all, ignored);
    ToolRunTest::TearDown();
  }

  std::string Path(const std::string& name) { return (dir_ / name).string(); }

  // A tree with odd names and every kind of entry a walk meets.
  void OddTree() {
    // Byte i holds i mod 256, so neighbouring bytes differ: byte 9 is 9 and byte 35000 is 184.
    std::string counting(40000, '\0');
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = char(i);
    File("tree/a b.txt", "with a space in its name");
    File("tree/back\\slash", std::string(30, 'A'));
    File("tree/new\nline", std::string(10, '\xFF'));
    // The hyphen after \xFE also ends the hex escape, which would otherwise take in any hex digits
    // that follow it.
    File("tree/\xFF\xFE-latin1-\xE9", "not UTF-8");
    File("tree/empty", "");
    File("tree/sub/past-window", counting);
    File("tree/sub/B", "upper case sorts first");
    File("tree/unreadable", "mode 000");
    // The mode is taken away only after the content is written; the same holds for tree/locked
    // below, where an ordinary user could not create the hidden file once the folder is closed.
    fs::permissions(dir_ / "tree/unreadable", fs::perms::none);
    fs::create_directories(dir_ / "tree/empty-dir");
    File("tree/locked/hidden", "never listed");
    fs::permissions(dir_ / "tree/locked", fs::perms::none);
    // A relative link target is resolved from the link's own folder, so this points at tree/a
    // b.txt and the next one at tree/sub.
    fs::create_symlink("a b.txt", dir_ / "tree/link-to-file");
    fs::create_directory_symlink("sub", dir_ / "tree/link-to-dir");
    ::mkfifo((dir_ / "tree/fifo").c_str(), 0644);
  }

  // The line qfpsum prints for `name`, shown as `shown` and marked escaped.
  std::string Line(const std::string& name, const std::string& shown,
                   bool escaped = false) {
    // `name` is the real path, which quickfp must be able to open, while the caller passes `shown`
    // with its escapes already made. `escaped` adds just the leading backslash.
    return (escaped ? "\\" : "") + QuickfpStart(dir_ / name) + "  " + shown +
           "\n";
  }
};

// The names are ordered as unsigned bytes: the one starting with \xFF comes last, where a
// comparison of signed chars would put it first. Root is needed to switch to another user, for
// whom mode 000 really denies access.
TEST_F(QfpsumTest, WalksATreeInByteOrderWithQuickfpsFigures) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  OddTree();
  const std::string d = Path("tree");
  // Only the names with a backslash or a newline are escaped. A link to a
  // file is listed, one to a directory is not followed, a FIFO is passed
  // over, and neither empty folder adds a line.
  const std::string expected =
      Line("tree/a b.txt", d + "/a b.txt") +
      Line("tree/back\\slash", d + "/back\\\\slash", true) +
      Line("tree/empty", d + "/empty") +
      Line("tree/link-to-file", d + "/link-to-file") +
      Line("tree/new\nline", d + "/new\\nline", true) +
      Line("tree/sub/B", d + "/sub/B") +
      Line("tree/sub/past-window", d + "/sub/past-window") +
      Line("tree/\xFF\xFE-latin1-\xE9", d + "/\xFF\xFE-latin1-\xE9");
  // As a user who may not read the locked folder or the mode-000 file.
  RunOptions as_nobody;
  as_nobody.uid = kNobody;
  as_nobody.program = dir_ / "qfpsum";
  // The other user runs a copy in the test's folder, since the build folder may be one that user
  // cannot enter.
  fs::copy_file(QFPSUM_TOOL, as_nobody.program);
  const RunResult result = Qfpsum({"-r", d}, as_nobody);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "qfpsum: " + d + "/locked: Permission denied\n" +
                            "qfpsum: " + d +
                            "/unreadable: Permission denied\n");
  // Two entries that could not be read are enough for status 1, though eight lines were written.
  EXPECT_EQ(result.status, 1);
}

// The output of a single job is the reference, and each other job count, option spelling and
// source of names must give it byte for byte. The files are spread over seven folders with sizes
// from 0 to 299 * 97 = 29003, so no two sizes are equal and a swapped line shows.
TEST_F(QfpsumTest, GivesTheSameLinesForEveryJobCountAndEverySource) {
  for (int i = 0; i < 300; ++i) {
    File("many/" + std::to_string(i % 7) + "/" + std::to_string(i),
         std::string(static_cast<std::size_t>(i * 97), char(i)));
  }
  const RunResult one = Qfpsum({"-j", "1", "-r", Path("many")});
  ASSERT_EQ(one.status, 0) << one.err;
  // None of these names holds a newline, so newlines count files. Without this check, runs that
  // all printed nothing would compare equal.
  ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 300);
  EXPECT_EQ(Qfpsum({"-j8", "-r", Path("many")}).out, one.out);
  EXPECT_EQ(Qfpsum({"--recursive", Path("many")}).out, one.out);
  // The same names from a list, NUL-separated as find -print0 writes them.
  std::string names;
  std::istringstream lines(one.out);
  for (std::string line; std::getline(lines, line);) {
    // The figures are separated by one space and the name follows the first two, hence the + 2.
    // The NUL is added as a char, because a "\0" literal would be read as an empty C string and
    // add nothing.
    names += line.substr(line.find("  ") + 2) + '\0';
  }
  const fs::path list = File("list0", names);
  EXPECT_EQ(Qfpsum({"--files-from=" + list.string(), "-0", "-j3"}).out,
            one.out);
  EXPECT_EQ(
      Shell("\"$QFPSUM\" --null --files-from - < '" + list.string() + "'").out,
      one.out);
}

TEST_F(QfpsumTest, ReportsEachNameThatFailsAndGoesOn) {
  File("a", std::string(10, '\x01'));
  fs::create_directories(dir_ / "dir");
  // A name given twice gives two lines, each in its place among the operands. Without -r a folder
  // is an error, not a walk.
  const RunResult result =
      Qfpsum({Path("missing"), Path("a"), Path("dir"), Path("a")});
  EXPECT_EQ(result.out, Line("a", Path("a")) + Line("a", Path("a")));
  EXPECT_EQ(result.err, "qfpsum: " + Path("missing") +
                            ": No such file or directory\nqfpsum: " +
                            Path("dir") + ": Is a directory\n");
  EXPECT_EQ(result.status, 1);
}

TEST_F(QfpsumTest, ReadsStandardInputToItsEnd) {
  const fs::path big = File("big", std::string(100000, '\xFF'));
  const std::string line = QuickfpStart(big) + "  -\n";
  // Pins the figures to a literal, so that a mistake made by both programs alike would still show
  // here.
  EXPECT_EQ(line, "278460278460278460 100000  -\n");
  // A file, and a pipe that has no size of its own.
  EXPECT_EQ(Shell("\"$QFPSUM\" < '" + big.string() + "'").out, line);
  EXPECT_EQ(Shell("cat '" + big.string() + "' | \"$QFPSUM\" -").out, line);
  // Among other names, in its turn.
  const fs::path a = File("a", "");
  // The empty file before and after gives 000 0, so the line for standard input must appear
  // between them, in operand order.
  EXPECT_EQ(
      Shell("\"$QFPSUM\" '" + a.string() + "' - '" + a.string() + "' < '" +
            big.string() + "'")
          .out,
      "000 0  " + a.string() + "\n" + line + "000 0  " + a.string() + "\n");
  // Names of its own descriptors, as a shell's <(...) gives, read by the
  // threads of many jobs.
  const std::string redirected = "'" + big.string() + "'";
  // The two redirections open the file separately, so each descriptor has its own offset and
  // reading one to its end leaves the other at the start.
  EXPECT_EQ(Shell("\"$QFPSUM\" -j 4 /dev/fd/3 /dev/stdin 3<" + redirected +
                  " <" + redirected)
                .out,
            QuickfpStart(big) + "  /dev/fd/3\n" + QuickfpStart(big) +
                "  /dev/stdin\n");
}

// Saves the figures of four identical files, then changes two and removes one, so that a single
// check meets a match, a mismatch, a missing file and an improper line.
TEST_F(QfpsumTest, ChecksASavedList) {
  std::string counting(40000, '\0');
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = char(i);
  for (const char* name : {"same", "inside", "outside", "gone"}) {
    File(name, counting);
  }
  const RunResult saved =
      Qfpsum({Path("same"), Path("inside"), Path("outside"), Path("gone")});
  ASSERT_EQ(saved.status, 0);
  const fs::path list = File("list", saved.out + "not a line\n");
  // A sampled byte within the window; a byte past it; no file at all.
  std::string inside = counting;
  // Flipping one bit keeps the size at 40000, so only the content can give the change away: byte 9
  // goes from 9 to 8 here, and byte 35000 below from 184 to 185. The second lies outside the
  // sampled bytes, and its file is still expected to be OK.
  inside[9] ^= 1;
  File("inside", inside);
  std::string outside = counting;
  outside[35000] ^= 1;
  File("outside", outside);
  fs::remove(dir_ / "gone");

  const RunResult checked = Qfpsum({"-c", list.string()});
  EXPECT_EQ(checked.out, Path("same") + ": OK\n" + Path("inside") +
                             ": FAILED\n" + Path("outside") + ": OK\n" +
                             Path("gone") + ": FAILED open or read\n");
  EXPECT_EQ(checked.err,
            "qfpsum: " + Path("gone") +
                ": No such file or directory\n"
                "qfpsum: WARNING: 1 line is improperly formatted\n"
                "qfpsum: WARNING: 1 listed file could not be read\n"
                "qfpsum: WARNING: 1 computed fingerprint did NOT match\n");
  EXPECT_EQ(checked.status, 1);

  // --quiet drops the OK lines and keeps the failures. --status, below, drops every result line
  // and the warnings too, but the message for the file that cannot be opened stays.
  const RunResult quiet = Qfpsum({"--check", "--quiet", list.string()});
  EXPECT_EQ(quiet.out, Path("inside") + ": FAILED\n" + Path("gone") +
                           ": FAILED open or read\n");
  EXPECT_EQ(quiet.status, 1);
  const RunResult status = Qfpsum({"-c", "--status", list.string()});
  EXPECT_EQ(status.out, "");
  EXPECT_EQ(status.err,
            "qfpsum: " + Path("gone") + ": No such file or directory\n");
  EXPECT_EQ(status.status, 1);

  // A list that matches, with CR LF line ends, from standard input.
  std::string crlf = Qfpsum({Path("same"), Path("outside")}).out;
  // Inserting at `at` moves the newline to at + 1, so the search resumes at at + 2. A step of one
  // would find the same newline again and never end.
  for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos;
       at += 2) {
    crlf.insert(at, "\r");
  }
  const fs::path good = File("good", crlf);
  const RunResult matched = Shell("\"$QFPSUM\" -c < '" + good.string() + "'");
  // `outside` matches here because the list was made after its byte was changed.
  EXPECT_EQ(matched.out, Path("same") + ": OK\n" + Path("outside") + ": OK\n");
  EXPECT_EQ(matched.err, "");
  EXPECT_EQ(matched.status, 0);

  const RunResult none = Qfpsum({"-c", File("none", "junk\n").string()});
  EXPECT_EQ(none.err, "qfpsum: " + Path("none") +
                          ": no properly formatted fingerprint lines found\n");
  EXPECT_EQ(none.status, 1);
}

TEST_F(QfpsumTest, AWriteErrorEndsTheRunWithStatusOne) {
  // Enough lines that the output is written while the run goes on.
  for (int i = 0; i < 5000; ++i) File("many/" + std::to_string(i), "x");
  struct Case {
    StdoutTo stdout_to;
    std::string err;
  };
  // A closed pipe must come back as a write error with status 1, which could not be if SIGPIPE
  // ended the process. The exact comparison of standard error also allows one message per run, not
  // one for each line lost.
  for (const Case& c :
       {Case{StdoutTo::kDevFull,
             "qfpsum: write error: No space left on device\n"},
        Case{StdoutTo::kClosedPipe, "qfpsum: write error: Broken pipe\n"}}) {
    SCOPED_TRACE(c.err);
    RunOptions options;
    options.stdout_to = c.stdout_to;
    const RunResult result = Qfpsum({"-r", Path("many")}, options);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(QfpsumTest, KeepsItsReadsInFlightWithinTheLimitOfOpenFiles) {
  // Files whose pages are out of the page cache are read asynchronously,
  // each holding a descriptor until its read is done.
  for (int i = 0; i < 200; ++i) {
    const fs::path path =
        File("cold/" + std::to_string(i), std::string(40000, char(i)));
    // fdatasync has to come before the advice, because POSIX_FADV_DONTNEED leaves dirty pages in
    // the cache. A length of 0 means up to the end of the file.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  // The limit of 40 covers the standard streams as well and is far below the 200 files, so
  // descriptors must be closed as the run goes. It is set in the shell that starts qfpsum, which
  // leaves the test's own limit alone.
  const RunResult result =
      Shell("ulimit -n 40 && \"$QFPSUM\" -j 3 -r '" + Path("cold") + "'");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 200);
  EXPECT_EQ(result.status, 0);
}

TEST_F(QfpsumTest, RefusesACommandLineItDoesNotTake) {
  for (const testing_support::CommandLineCase& c :
       testing_support::CommandLineCases()) {
    // Needs at least one argument in each case of the shared table.
    SCOPED_TRACE(c.args[0]);
    const RunResult result = Qfpsum(c.args);
    testing_support::ExpectOutcome(c, result.out, result.err, result.status);
  }
}

// Every case has just one thing wrong, so status 1 cannot come from another failure in the same
// run. The expected output shows that the rest of the work is still done.
TEST_F(QfpsumTest, EachFailureAloneGivesStatusOne) {
  File("a", "aaa");
  File("tree/a", "aaa");
  File("tree/locked/hidden", "never listed");
  fs::permissions(dir_ / "tree/locked", fs::perms::none);
  fs::create_directories(dir_ / "list-dir");
  const fs::path saved = File("saved", Qfpsum({Path("a")}).out);
  const fs::path with_gone = File(
      "with-gone", Qfpsum({Path("a")}).out + "000 0  " + Path("gone") + "\n");
  RunOptions as_nobody;
  // Root passes permission checks, so the runs switch user to make the locked folder refuse them.
  // For an ordinary user the default options do, and no skip is needed.
  if (::geteuid() == 0) {
    as_nobody.uid = kNobody;
    as_nobody.program = dir_ / "qfpsum";
    fs::copy_file(QFPSUM_TOOL, as_nobody.program);
  }
  const std::string locked =
      "qfpsum: " + Path("tree/locked") + ": Permission denied\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{"-c", with_gone},
       Path("a") + ": OK\n" + Path("gone") + ": FAILED open or read\n",
       "qfpsum: " + Path("gone") +
           ": No such file or directory\nqfpsum: WARNING: 1 listed file "
           "could not be read\n"},
      {{"-j", "1", "-r", Path("tree")}, Line("tree/a", Path("tree/a")), locked},
      {{"-j", "4", "-r", Path("tree")}, Line("tree/a", Path("tree/a")), locked},
      {{"--files-from=" + Path("list-dir")},
       "",
       "qfpsum: " + Path("list-dir") + ": Is a directory\n"},
      // One message: a list not read has no summary.
      {{"-c", Path("list-dir")},
       "",
       "qfpsum: " + Path("list-dir") + ": Is a directory\n"},
      {{"-c", Path("no-list"), saved},
       Path("a") + ": OK\n",
       "qfpsum: " + Path("no-list") + ": No such file or directory\n"},
      {{"--files-from=" + Path("no-list")},
       "",
       "qfpsum: " + Path("no-list") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const RunResult result = Qfpsum(c.args, as_nobody);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(QfpsumTest, WritesItsLinesBeforeEachMessage) {
  File("a", "aaa");
  // One stream for both, as 2>&1 makes it.
  const RunResult result =
      Shell("\"$QFPSUM\" '" + Path("a") + "' '" + Path("missing") + "' '" +
            Path("a") + "' 2>&1");
  // With one stream the order of the writes becomes visible: a first line still held in a buffer
  // when the message goes out would land after it.
  EXPECT_EQ(result.out, Line("a", Path("a")) + "qfpsum: " + Path("missing") +
                            ": No such file or directory\n" +
                            Line("a", Path("a")));
  EXPECT_EQ(result.status, 1);
  // Checking, the warnings come after the lines they count.
  const fs::path list = File("list", "000 0  " + Path("missing") + "\n");
  const RunResult checked =
      Shell("\"$QFPSUM\" -c '" + list.string() + "' 2>&1");
  // The message about opening the file comes first, then its result line, then the count.
  EXPECT_EQ(checked.out, "qfpsum: " + Path("missing") +
                             ": No such file or directory\n" + Path("missing") +
                             ": FAILED open or read\nqfpsum: WARNING: 1 listed "
                             "file could not be read\n");
}

// Writes to /dev/full fail with ENOSPC. A short text can sit in a buffer until it is flushed, so
// the error may appear only at that point and must still reach the exit status.
TEST_F(QfpsumTest, AWriteErrorOfItsTextsIsReported) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RunOptions options;
    options.stdout_to = StdoutTo::kDevFull;
    const RunResult result = Qfpsum({option}, options);
    EXPECT_EQ(result.err, "qfpsum: write error: No space left on device\n");
    EXPECT_EQ(result.status, 1);
  }
}

}  // namespace
}  // namespace quickfp
