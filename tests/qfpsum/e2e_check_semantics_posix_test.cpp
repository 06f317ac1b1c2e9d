// End to end on POSIX: qfpsum's check and command line read as md5sum's, run
// side by side with md5sum; the quiet audits; a bare -r walking ".".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::RunOptions;
using testing_support::RunResult;

using testing_support::kNobody;

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// md5sum's words as qfpsum has them.
std::string AsQfpsum(std::string text) {
  text = Replaced(text, "md5sum", "qfpsum");
  text = Replaced(text, "MD5 checksum line", "fingerprint line");
  return Replaced(text, "checksum", "fingerprint");
}

class CheckSemanticsTest : public testing_support::ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    // As an unprivileged user, so that a file of mode 000 cannot be read;
    // the tool copied where that user may run it.
    tool_ = (dir_ / "qfpsum").string();
    fs::copy_file(QFPSUM_TOOL, tool_);
  }

  // Runs `script` with sh in the fresh folder `folder`, $T naming `tool`.
  RunResult Shell(const std::string& tool, const std::string& folder,
                  const std::string& script) {
    const fs::path where = dir_ / folder;
    fs::create_directory(where);
    fs::permissions(where, fs::perms::all);
    RunOptions options;
    options.working_directory = where.string();
    options.env = {"T=" + tool, "LC_ALL=C"};
    if (::geteuid() == 0) options.uid = kNobody;
    return ToolTest::Shell(script, testing_support::ShellTools::kBare, options);
  }

  // Runs `script` with md5sum and with qfpsum, each in a folder of its own,
  // and expects the same bytes and status, md5sum's words made qfpsum's.
  void ExpectAsMd5sum(const std::string& script) {
    SCOPED_TRACE(script);
    const std::string folder = "case" + std::to_string(++cases_);
    const RunResult md5sum = Shell("md5sum", folder + "-md5sum", script);
    const RunResult qfpsum = Shell(tool_, folder + "-qfpsum", script);
    EXPECT_EQ(qfpsum.out, AsQfpsum(md5sum.out));
    EXPECT_EQ(qfpsum.err, AsQfpsum(md5sum.err));
    EXPECT_EQ(qfpsum.status, md5sum.status);
  }

  std::string tool_;
  int cases_ = 0;
};

// The line of the file `name` without its name: "$T name" cut before the
// two spaces, for a list made by hand.
constexpr char kFigures[] = "F=$($T f | sed 's/  f$//'); ";

TEST_F(CheckSemanticsTest, DashInAListIsStandardInput) {
  if (std::system("command -v md5sum >/dev/null") != 0) {
    GTEST_SKIP() << "no md5sum";
  }
  // A file named "-" beside the list is not what the line names.
  ExpectAsMd5sum(
      "printf same > ./-; printf same | $T > list; printf other | $T -c list");
  ExpectAsMd5sum("printf same | $T > list; printf same | $T -c list");
  // Standard input read once: a second "-" reads its end.
  ExpectAsMd5sum(
      "printf '' | $T > list; printf x > f; $T f >> list; printf '' | $T >> "
      "list; printf x | $T -c list");
  // Standard input that cannot be read fails that line.
  ExpectAsMd5sum("printf x | $T > list; $T -c list < .");
  // Read from standard input, the list cannot name it: an improper line.
  ExpectAsMd5sum("printf x | $T > list; $T -c -w < list");
  ExpectAsMd5sum("printf x | $T > list; cat list | $T -c - --strict");
  ExpectAsMd5sum(
      "printf x | $T > list; printf y > f; $T f >> list; $T -c --strict "
      "< list");
}

TEST_F(CheckSemanticsTest, IgnoreMissingHidesOnlyAMissingFile) {
  if (std::system("command -v md5sum >/dev/null") != 0) {
    GTEST_SKIP() << "no md5sum";
  }
  // ENOTDIR, ELOOP and EACCES are failures to report; ENOENT alone is not.
  const std::string made =
      std::string("printf x > f; ") + kFigures +
      "ln -s loop loop; printf y > locked; chmod 000 locked; "
      "for n in f/under loop locked gone f; do printf '%s  %s\\n' \"$F\" $n; "
      "done > list; ";
  ExpectAsMd5sum(made + "$T -c --ignore-missing list");
  ExpectAsMd5sum(made + "$T -c --ignore-missing --quiet list");
  ExpectAsMd5sum(made + "$T -c --ignore-missing --status list");
  ExpectAsMd5sum(made + "$T -c list");
}

TEST_F(CheckSemanticsTest, LastOfWarnQuietAndStatusWins) {
  if (std::system("command -v md5sum >/dev/null") != 0) {
    GTEST_SKIP() << "no md5sum";
  }
  const std::string made = std::string("printf x > f; ") + kFigures +
                           "$T f > list; printf 'junk\\n' >> list; "
                           "printf '%s  gone\\n' \"$F\" >> list; ";
  for (const char* options :
       {"-w --quiet", "--quiet -w", "--status -w", "-w --status",
        "--status --quiet", "--quiet --status", "--status --quiet -w",
        "--warn --status --strict"}) {
    ExpectAsMd5sum(made + "$T -c " + options + " list");
  }
}

TEST_F(CheckSemanticsTest, ReadsTheCommandLineAsMd5sumDoes) {
  if (std::system("command -v md5sum >/dev/null") != 0) {
    GTEST_SKIP() << "no md5sum";
  }
  // POSIXLY_CORRECT: the options end at the first operand. Names only, as
  // the two tools' figures differ.
  const std::string names = " | sed 's/.*  //'";
  ExpectAsMd5sum("printf x > f; POSIXLY_CORRECT= $T f -c -- f 2>&1" + names);
  ExpectAsMd5sum("printf x > f; POSIXLY_CORRECT=1 $T - -c < f 2>&1" + names);
  ExpectAsMd5sum("printf x > f; $T f -- -c 2>&1" + names);
  // --help and --version where they stand (usage errors' statuses differ:
  // md5sum's is 1, qfpsum's 2).
  ExpectAsMd5sum("$T --help --bogus > help; echo $?; test -s help");
  ExpectAsMd5sum("$T --version --bogus -j > help; echo $?; test -s help");
  ExpectAsMd5sum("$T --bogus --help; test $? -ne 0");
  ExpectAsMd5sum("$T -y --version; test $? -ne 0");
}

TEST_F(CheckSemanticsTest, AListNotReadGetsOneMessage) {
  // md5sum says "read error"; qfpsum names the cause.
  const RunResult folder = Shell(tool_, "folder", "$T -c .");
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err, "qfpsum: .: Is a directory\n");
  EXPECT_EQ(folder.status, 1);
  const RunResult input = Shell(tool_, "input", "$T -c - < .; $T -c < .");
  EXPECT_EQ(input.out, "");
  EXPECT_EQ(input.err,
            "qfpsum: 'standard input': Is a directory\n"
            "qfpsum: 'standard input': Is a directory\n");
  EXPECT_EQ(input.status, 1);
  // Among lists that are read, in its turn.
  const RunResult among =
      Shell(tool_, "among", "printf x > f; $T f > list; $T -c list . list");
  EXPECT_EQ(among.out, "f: OK\nf: OK\n");
  EXPECT_EQ(among.err, "qfpsum: .: Is a directory\n");
  EXPECT_EQ(among.status, 1);
}

TEST_F(CheckSemanticsTest, AuditsQuietly) {
  const std::string made =
      "mkdir tree; printf a > tree/a; printf b > tree/b; $T -r tree > list; ";
  struct Case {
    std::string script;
    std::string out;
    std::string err;
    int status;
  };
  const std::string summary = "qfpsum: list: 3 files, 1 unchanged, ";
  const Case cases[] = {
      {made + "$T -r --quiet --audit=list tree", "", "", 0},
      {made + "$T -r --status --audit=list tree", "", "", 0},
      // The differences still shown with --quiet, with the summary.
      {made + "printf c > tree/c; printf bb > tree/b; $T -r --audit=list "
              "--quiet tree",
       "changed  tree/b\nnew  tree/c\n",
       summary + "1 changed, 1 new, 0 moved, 0 missing\n", 1},
      {made + "printf c > tree/c; $T -r --audit=list --status tree", "", "", 1},
      // The last of --quiet and --status wins.
      {made + "printf c > tree/c; $T -r --audit=list --status --quiet tree",
       "new  tree/c\n",
       "qfpsum: list: 3 files, 2 unchanged, 0 changed, 1 new, 0 moved, 0 "
       "missing\n",
       1},
      // Trouble is still told.
      {made + "printf c > tree/c; chmod 000 tree/c; $T -r --audit=list "
              "--status tree",
       "", "qfpsum: tree/c: Permission denied\n", 2},
      // Neither a check nor an audit: no use for them.
      {"$T --quiet .", "",
       "qfpsum: the --quiet option is meaningful only when verifying "
       "fingerprints\nTry 'qfpsum --help' for more information.\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const RunResult result =
        Shell(tool_, "audit" + std::to_string(++cases_), c.script);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

TEST_F(CheckSemanticsTest, BareRecursiveWalksTheWorkingDirectory) {
  // Names as grep -r shows them, "./-" kept: "-" would be standard input.
  const std::string made =
      "printf a > a; mkdir sub; printf b > sub/b; printf d > ./-; ";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const std::string folder = std::string("bare") + jobs;
    // Standard input is not read; the list, its output, not listed.
    const RunResult bare =
        Shell(tool_, folder,
              made + "printf input | $T -r -j " + jobs + " > list; sort list");
    EXPECT_EQ(bare.out, "000 1  ./-\n000 1  a\n000 1  sub/b\n");
    EXPECT_EQ(bare.err, "");
    EXPECT_EQ(bare.status, 0);
    // The list checks and audits from the same folder.
    const RunResult checked = Shell(
        tool_, folder, "$T -c --quiet list && $T -r --quiet --audit=list");
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.status, 0);
  }
  // A folder that cannot be read is named as its files are.
  const RunResult locked =
      Shell(tool_, "locked", "mkdir shut; chmod 000 shut; $T -r");
  EXPECT_EQ(locked.out, "");
  EXPECT_EQ(locked.err, "qfpsum: shut: Permission denied\n");
  EXPECT_EQ(locked.status, 1);
}

}  // namespace
}  // namespace quickfp
