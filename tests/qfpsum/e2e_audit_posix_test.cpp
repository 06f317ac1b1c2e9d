// End to end on POSIX: qfpsum's audit against hostile and careless input:
// trouble, what the run leaves out, moves, standard input named again,
// unreadable files, lists of the other line end, and a stop mid-output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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
using testing_support::StdoutTo;
// Runs the real qfpsum on folders of small files and checks its standard output, its standard
// error and its exit status together. Most tests first call SavedTree, which writes four files and
// saves their list, then alter the tree or the way the tool is run, and audit against that list.
// Status 0 means no difference, 1 a difference and 2 trouble, which outranks any difference found.
// Commands that need a pipe or a redirection go through Shell with kWrapped.
constexpr testing_support::ShellTools kWrapped =
    testing_support::ShellTools::kWrapped;

class AuditE2eTest : public testing_support::ToolTest {
 protected:
  // A tree `d` of files whose sizes all differ, each large enough that an
  // audit claims its move; its list saved as `list`.
  void SavedTree() {
    // The sizes run from 1100 to 4400 with no two alike, so no file can pass for a move of
    // another.
    File("d/a", std::string(1100, 'a'));
    File("d/b", std::string(2200, 'b'));
    File("d/sub/e", std::string(4400, 'e'));
    File("d/x.tmp", std::string(3300, 'x'));
    const RunResult saved = Qfpsum({"-r", "d"});
    // A failed ASSERT leaves this helper but not the test that called it, which would go on
    // without a list.
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The list lies beside `d`, not in it, so a walk of `d` does not meet it as a new file.
    File("list", saved.out);
  }
};

// --- trouble ---------------------------------------------------------------

TEST_F(AuditE2eTest, TroubleEndsAnAuditWithStatusTwo) {
  SavedTree();
  File("d/b", "changed, so that there is a line to write");
  RunOptions full;
  // /dev/full refuses every write with "No space left on device". The changed file makes sure that
  // there is something to write.
  full.stdout_to = StdoutTo::kDevFull;
  const RunResult unwritten = Qfpsum({"--audit=list", "-r", "d"}, full);
  EXPECT_EQ(unwritten.err, "qfpsum: write error: No space left on device\n");
  EXPECT_EQ(unwritten.status, 2);
  // Memory running out at each allocation in turn, from the first one.
  const int bound = testing_support::Runs(150, 12);
  // Counts the runs that were cut short, for the check after the loop.
  int failed = 0;
  for (int from = 1; from <= bound; ++from) {
    RunOptions options;
    options.program = QFPSUM_FAILING_ALLOC_TOOL;
    options.env = {"QUICKFP_FAIL_ALLOCATIONS_FROM=" + std::to_string(from)};
    const RunResult result =
        Qfpsum({"-j1", "--audit=list", "-r", "d"}, options);
    // Once the first refused allocation lies beyond the last one the run makes, nothing fails and
    // the audit ends as usual, with its one line and status 1.
    if (result.status == 1 && result.out == "changed  d/b\n") continue;
    ++failed;
    EXPECT_EQ(result.err, "qfpsum: memory exhausted\n") << from;
    EXPECT_EQ(result.status, 2) << from;
  }
  // Without this the loop would also pass if no allocation had been refused at all.
  EXPECT_GE(failed, std::min(bound, 10));
}

TEST_F(AuditE2eTest, AThreadRefusedEndsAnAuditWithStatusTwo) {
  // The test traces the tool itself, so a wrapper around it or a system without strace makes it
  // skip.
  if (!testing_support::ToolWrapper().empty() ||
      std::system("command -v strace >/dev/null") != 0) {
    GTEST_SKIP() << "needs strace, and the tool without a wrapper";
  }
  SavedTree();
  // The same message is expected with one job, so -j1 has to create a thread as well.
  for (const char* jobs : {"-j1", "-j4"}) {
    // Both calls are made to fail because the C library may use either of them to create a thread,
    // depending on its version.
    const RunResult result =
        Traced({"-f", "-o", "/dev/null", "-e", "inject=clone3:error=EAGAIN",
                "-e", "inject=clone:error=EAGAIN"},
               {jobs, "--audit=list", "-r", "d"});
    // Files that no thread has read must not be reported as missing, so there is no line at all.
    EXPECT_EQ(result.out, "") << jobs;
    EXPECT_EQ(result.err,
              "qfpsum: cannot create thread: Resource temporarily "
              "unavailable\n")
        << jobs;
    EXPECT_EQ(result.status, 2) << jobs;
  }
}

TEST_F(AuditE2eTest, ASavedListThatCannotBeReadToItsEndIsTrouble) {
  SavedTree();
  fs::remove(dir_ / "d/a");
  File("d/new", "a difference that a list taken as whole would show");
  // A folder can be opened as standard input, but reading it fails. The removed `d/a` and the
  // added `d/new` would both give lines if the unread list were compared as an empty or a complete
  // one.
  const RunResult folder = Shell("$QFPSUM -r --audit=- d < d", kWrapped);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err, "qfpsum: -: Is a directory\n");
  EXPECT_EQ(folder.status, 2);
}

// --- what is compared ------------------------------------------------------

TEST_F(AuditE2eTest, WhatTheRunLeavesOutIsNoPartOfTheComparison) {
  SavedTree();
  fs::remove(dir_ / "d/b");  // a name truly missing stays so
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // The walk does not come to a file that a pattern covers, nor to one below a covered folder, so
  // without special care its listed name would look missing. Excluding `b` hides the one real
  // difference, and excluding `d` hides everything; both end with status 0.
  const std::vector<Case> cases = {
      {{"--exclude=*.tmp"}, "missing  d/b\n"},
      {{"--exclude=sub"}, "missing  d/b\n"},
      {{"--exclude=sub/"}, "missing  d/b\n"},
      {{"--exclude=sub/e"}, "missing  d/b\n"},
      {{"--exclude=*.tmp", "--exclude=e"}, "missing  d/b\n"},
      {{"--exclude=b"}, ""},
      {{"--exclude=d"}, ""},  // the operand itself
      {{}, "missing  d/b\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-r", "--audit=list", "d"});
    const RunResult audit = Qfpsum(args);
    const std::string what = c.args.empty() ? "none" : c.args[0];
    EXPECT_EQ(audit.out, c.out) << what;
    EXPECT_EQ(audit.status, c.out.empty() ? 0 : 1) << what << audit.err;
  }
  // Names given as operands and from a list: the pattern is met there too.
  File("names", "d/a\nd/x.tmp\n");
  // `d/x.tmp` is named but matches the pattern, so it is left out. `d/sub/e` is merely not named,
  // which does not leave it out, so it is missing.
  const RunResult listed =
      Qfpsum({"--exclude=*.tmp", "--audit=list", "--files-from=names"});
  EXPECT_EQ(listed.out, "missing  d/b\nmissing  d/sub/e\n");
}

TEST_F(AuditE2eTest, OneFileSystemLeavesTheOtherOutOfTheComparison) {
  struct stat here {};
  struct stat shm {};
  // The option can show its effect only if /dev/shm is a folder on another device than the test's
  // own.
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || !S_ISDIR(shm.st_mode)) {
    GTEST_SKIP() << "no other file system at /dev/shm";
  }
  std::string other = "/dev/shm/qfpsum-audit-XXXXXX";
  // mkdtemp replaces the X characters in place, so `other` holds the real name afterwards.
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  const std::string list = File("elsewhere", std::string(1200, 'f'));
  fs::copy_file(list, other + "/f");
  SavedTree();
  // Reached through a link, which -L follows, so `d/other/f` enters the list saved next; that list
  // replaces the one from SavedTree.
  fs::create_directory_symlink(other, dir_ / "d/other");
  const RunResult saved = Qfpsum({"-r", "-L", "d"});
  File("list", saved.out);
  const RunResult one = Qfpsum({"-r", "-L", "-x", "--audit=list", "d"});
  // This folder lies outside the test's own and is removed by hand. The results checked below are
  // already in memory.
  fs::remove_all(other);
  // Proves that the list did hold the file on the other device; without that, an audit with no
  // output would show nothing.
  EXPECT_NE(saved.out.find("d/other/f"), std::string::npos);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.status, 0) << one.err;
}

TEST_F(AuditE2eTest, AMoveIsClaimedOnlyOnStrongEvidence) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> before, after;
    std::string out;
  };
  const std::string big(5000, 'B');
  // The small files hold three bytes each, too few for a move, although their contents match
  // exactly. In the last case the first 5000 bytes agree, but the sizes are 5004 and 5000.
  const std::vector<Case> cases = {
      {"a large file renamed",
       {{"d/old", big}},
       {{"d/new", big}},
       "moved  d/new\nfrom  d/old\n"},
      {"small files renamed: the fingerprint of few bytes is no evidence",
       {{"d/1", "one"}, {"d/2", "two"}, {"d/3", "333"}},
       {{"d/one", "one"}, {"d/two", "two"}, {"d/three", "333"}},
       "new  d/one\nnew  d/three\nnew  d/two\n"
       "missing  d/1\nmissing  d/2\nmissing  d/3\n"},
      {"a large file copied twice and removed",
       {{"d/old", big}},
       {{"d/copy1", big}, {"d/copy2", big}},
       "new  d/copy1\nnew  d/copy2\nmissing  d/old\n"},
      {"the same first bytes, shorter",
       {{"d/old", big + "tail"}},
       {{"d/new", big}},
       "new  d/new\nmissing  d/old\n"},
  };
  for (const Case& c : cases) {
    // The folder is built anew before and after the list is saved, so nothing of one state or case
    // reaches the next.
    fs::remove_all(dir_ / "d");
    for (const auto& [name, bytes] : c.before) File(name, bytes);
    File("list", Qfpsum({"-r", "d"}).out);
    fs::remove_all(dir_ / "d");
    for (const auto& [name, bytes] : c.after) File(name, bytes);
    const RunResult audit = Qfpsum({"-j1", "-r", "--audit=list", "d"});
    EXPECT_EQ(audit.out, c.out) << c.what;
    // A move is a difference like the others, so even a plain renaming ends with status 1.
    EXPECT_EQ(audit.status, 1) << c.what;
  }
}

TEST_F(AuditE2eTest, AFileThereButUnreadableIsAFailureOfItsNameNotMissing) {
  SavedTree();
  File("d/b", std::string(2200, 'b'));
  ASSERT_EQ(::chmod((dir_ / "d/b").c_str(), 0), 0);
  RunOptions unprivileged;
  // Root may read a file whatever its mode, so the failure needs another user.
  unprivileged.uid = testing_support::kNobody;  // where the test runs as root
  const RunResult audit = Qfpsum({"-r", "--audit=list", "d"}, unprivileged);
  EXPECT_EQ(audit.out, "");
  // The summary counts three files, not four: `d/b` was met but could not be compared, so it is
  // neither unchanged nor missing. The failure alone gives status 2.
  EXPECT_EQ(audit.err,
            "qfpsum: d/b: Permission denied\n"
            "qfpsum: list: 3 files, 3 unchanged, 0 changed, 0 new, 0 moved, "
            "0 missing\n");
  EXPECT_EQ(audit.status, 2);
  // A folder where the list had a file, given by its name; a file gone,
  // given by its name, is missing as well as reported.
  fs::remove(dir_ / "d/b");
  fs::create_directory(dir_ / "d/b");
  fs::remove(dir_ / "d/x.tmp");
  // `d/b` exists as a folder, so it fails without being missing. `d/x.tmp` is gone and gets both a
  // message and a line. `d/sub/e` was not named, which makes it the second missing file.
  const RunResult named = Qfpsum({"--audit=list", "d/a", "d/b", "d/x.tmp"});
  EXPECT_EQ(named.out, "missing  d/sub/e\nmissing  d/x.tmp\n");
  EXPECT_EQ(named.err,
            "qfpsum: d/b: Is a directory\n"
            "qfpsum: d/x.tmp: No such file or directory\n"
            "qfpsum: list: 1 file, 1 unchanged, 0 changed, 0 new, 0 moved, 2 "
            "missing\n");
  EXPECT_EQ(named.status, 2);
}

// --- the list's input --------------------------------------------------------

TEST_F(AuditE2eTest, AnotherNameOfStandardInputIsRefusedWhenItIsReadToo) {
  SavedTree();
  const std::string refused =
      "qfpsum: standard input cannot be both the saved list and a file\n"
      "Try 'qfpsum --help' for more information.\n";
  // Standard input is recognized under each of these names. The third command has no operand at
  // all, which means standard input as the file, and the last two take the names of the files from
  // it.
  for (const char* command : {
           "cat list | $QFPSUM --audit=/dev/stdin -",
           "cat list | $QFPSUM --audit=/proc/self/fd/0 d/a -",
           "cat list | $QFPSUM --audit=/dev/stdin",
           "cat list | $QFPSUM --audit=/dev/fd/0 --files-from=-",
           "echo d/a | $QFPSUM --audit=- --files-from=/dev/stdin",
       }) {
    const RunResult result = Shell(command, kWrapped);
    EXPECT_EQ(result.out, "") << command;
    EXPECT_EQ(result.err, refused) << command;
    EXPECT_EQ(result.status, 2) << command;
  }
  // Read once, it is a list as any other.
  const RunResult once =
      Shell("cat list | $QFPSUM -r --audit=/dev/stdin d", kWrapped);
  EXPECT_EQ(once.out, "");
  EXPECT_EQ(once.status, 0) << once.err;
}

TEST_F(AuditE2eTest, AListOfTheOtherLineEndHasNoNames) {
  SavedTree();
  File("list0", Qfpsum({"-z", "-r", "d"}).out);
  // Written with -z, read without it: no name holding a NUL is compared.
  const RunResult plain = Qfpsum({"-r", "--audit=list0", "d"});
  EXPECT_EQ(plain.out.find('\0'), std::string::npos);
  EXPECT_EQ(plain.out, "new  d/a\nnew  d/b\nnew  d/sub/e\nnew  d/x.tmp\n");
  EXPECT_EQ(plain.err,
            "qfpsum: WARNING: 1 line is improperly formatted\n"
            "qfpsum: list0: its lines end in NUL: audit it with -z\n"
            "qfpsum: list0: 4 files, 0 unchanged, 0 changed, 4 new, 0 moved, "
            "0 missing\n");
  // The improper line is a warning; the status comes from the new files.
  EXPECT_EQ(plain.status, 1);
  // Written without -z, read with it.
  const RunResult zero = Qfpsum({"-z", "-r", "--audit=list", "d"});
  // With -z the output lines end in NUL, so a newline could come only from a name wrongly taken
  // from the list.
  EXPECT_EQ(zero.out.find('\n'), std::string::npos);
  EXPECT_EQ(zero.err,
            "qfpsum: WARNING: 1 line is improperly formatted\n"
            "qfpsum: list: its lines end in newline: audit it without -z\n"
            "qfpsum: list: 4 files, 0 unchanged, 0 changed, 4 new, 0 moved, "
            "0 missing\n");
}

}  // namespace
}  // namespace quickfp
