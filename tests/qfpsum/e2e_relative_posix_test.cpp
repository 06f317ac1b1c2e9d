// End to end on POSIX: names relative to a root (--relative) and a run as
// if started in another folder (-C DIR): a list saved at one path audits
// and checks a copy at another, from any working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

class RelativeE2eTest : public testing_support::ToolTest {
 protected:
  // The tree a/tree, its files' sizes all different, and its copy b/copy.
  void Trees() {
    File("a/tree/f", std::string(1100, 'f'));
    File("a/tree/sub/g", std::string(2200, 'g'));
    File("a/tree/sub/h", std::string(3300, 'h'));
    fs::create_directories(dir_ / "b");
    fs::copy(dir_ / "a/tree", dir_ / "b/copy", fs::copy_options::recursive);
  }

  // `args` run in `where`, below the test's folder ("" for itself).
  RunResult QfpsumIn(const std::string& where,
                     const std::vector<std::string>& args) const {
    RunOptions options;
    options.working_directory =
        where.starts_with('/') ? where : (dir_ / where).string();
    return Qfpsum(args, options);
  }

  std::string Abs(const std::string& name) const { return dir_ / name; }
};

constexpr std::string_view kLines =
    "377437743672 1100  f\n762275197519 2200  sub/g\n"
    "114401144011440 3300  sub/h\n";

TEST_F(RelativeE2eTest, WalkedNamesAreWrittenBelowTheirOperand) {
  Trees();
  File("a/tree/sub/new\nline", "x");
  File("one", "1");
  const std::string walked = std::string(kLines) + "\\000 1  sub/new\\nline\n";
  struct Case {
    std::string where;
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"", {"a/tree"}, ""},
      {"", {"a/tree/"}, ""},
      {"", {Abs("a/tree")}, ""},
      {"a/tree", {"."}, ""},
      {"a/tree", {"-j1"}, ""},  // a bare -r walks "."
      {"a/tree/sub", {".."}, ""},
      {"", {"-j4", "a/tree"}, ""},  // the walk ahead on a thread
      {"", {"a/tree/sub/g", "one"}, "762275197519 2200  g\n000 1  one\n"},
      {"", {"one", "a/tree"}, "000 1  one\n" + walked},
      {"",
       {"-j4", "one", "a/tree", "one"},
       "000 1  one\n" + walked + "000 1  one\n"},
      {"", {"-z", "a/tree/sub"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-r", "--relative"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = QfpsumIn(c.where, args);
    std::string out = c.out.empty() ? walked : c.out;
    if (c.args[0] == "-z") {
      out = std::string("762275197519 2200  g") + '\0' +
            "114401144011440 3300  h" + '\0' + "000 1  new\nline" + '\0';
    }
    EXPECT_EQ(run.out, out) << c.where << " " << c.args.back();
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
}

TEST_F(RelativeE2eTest, ARelativeListAuditsACopyAtAnotherPathFromAnywhere) {
  Trees();
  const RunResult saved = QfpsumIn("", {"-r", "--relative", Abs("a/tree")});
  ASSERT_EQ(saved.status, 0) << saved.err;
  ASSERT_EQ(saved.out, kLines);
  File("list", saved.out);
  struct Case {
    std::string where;
    std::vector<std::string> args;  // the saved list's name first
  };
  const std::vector<Case> cases = {
      {"", {"list", "b/copy"}},
      {"", {Abs("list"), Abs("b/copy")}},
      {"b/copy", {"../../list", "."}},
      {"b/copy", {"../../list"}},
      {"/", {Abs("list"), Abs("b/copy")}},
      {"/", {"../list", "-C", Abs("b"), "copy"}},
      {"a", {"../list", "-j4", "../b/copy/"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-r", "--relative",
                                     "--audit=" + c.args[0]};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const RunResult audit = QfpsumIn(c.where, args);
    EXPECT_EQ(audit.out, "") << c.where << " " << c.args.back();
    EXPECT_EQ(audit.err, "qfpsum: " + c.args[0] +
                             ": 3 files, 3 unchanged, 0 changed, 0 new, 0 "
                             "moved, 0 missing\n")
        << c.where;
    EXPECT_EQ(audit.status, 0) << c.where;
  }
  // A difference is still one, and named as the list names it.
  fs::remove(dir_ / "b/copy/sub/g");
  File("b/copy/sub/i", std::string(4400, 'i'));
  const RunResult changed = QfpsumIn(
      "/", {"-r", "--relative", "--audit=" + Abs("list"), Abs("b/copy")});
  EXPECT_EQ(changed.out, "new  sub/i\nmissing  sub/g\n");
  EXPECT_EQ(changed.status, 1);
  // What --exclude leaves out of the walk is left out of the list too.
  const RunResult excluded = QfpsumIn(
      "", {"-r", "--relative", "--exclude=sub", "--audit=list", "b/copy"});
  EXPECT_EQ(excluded.out, "");
  EXPECT_EQ(excluded.status, 0) << excluded.err;
}

TEST_F(RelativeE2eTest, ARelativeListChecksFromItsRootOrWithDashC) {
  Trees();
  File("list", std::string(kLines));
  const std::string ok = "f: OK\nsub/g: OK\nsub/h: OK\n";
  EXPECT_EQ(QfpsumIn("b/copy", {"-c", "../../list"}).out, ok);
  const RunResult moved =
      QfpsumIn("/", {"-C", Abs("b/copy"), "-c", Abs("list")});
  EXPECT_EQ(moved.out, ok);
  EXPECT_EQ(moved.status, 0) << moved.err;
  // Each -C is taken from the one before, as tar, make and git take it.
  const RunResult twice =
      QfpsumIn("", {"-C", "b", "-C", "copy", "-c", "../../list"});
  EXPECT_EQ(twice.out, ok);
  EXPECT_EQ(twice.status, 0) << twice.err;
  // --relative means nothing to a check.
  const RunResult refused = QfpsumIn("", {"-c", "--relative", "list"});
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "qfpsum: --relative cannot be used with --check\n"
            "Try 'qfpsum --help' for more information.\n");
  EXPECT_EQ(refused.status, 2);
}

TEST_F(RelativeE2eTest, DashCOpensEveryNameFromItsFolder) {
  Trees();
  File("a/names", "tree/f\ntree/sub/g\n");
  // A list's names are written as given, --relative or not.
  for (const std::string& relative : {"--relative", "--zero"}) {
    const RunResult listed =
        QfpsumIn("b", {"-C", "../a", relative, "--files-from=names"});
    EXPECT_EQ(
        listed.out,
        relative == "--zero"
            ? std::string("377437743672 1100  tree/f") + '\0' +
                  "762275197519 2200  tree/sub/g" + '\0'
            : "377437743672 1100  tree/f\n762275197519 2200  tree/sub/g\n")
        << relative;
    EXPECT_EQ(listed.status, 0) << listed.err;
  }
  // Standard input stays the run's own, read as a file or as a list of
  // names found from DIR.
  const RunResult input = Shell(
      "printf abc | $QFPSUM -C a/tree --relative - sub/g && "
      "printf 'tree/f\\n' | $QFPSUM -C a --files-from=-",
      testing_support::ShellTools::kWrapped);
  EXPECT_EQ(input.out,
            "000 3  -\n762275197519 2200  g\n377437743672 1100  tree/f\n");
  EXPECT_EQ(input.status, 0) << input.err;
}

TEST_F(RelativeE2eTest, AFolderThatCannotBeEnteredEndsTheRunFirst) {
  Trees();
  File("plain", "p");
  fs::create_directories(dir_ / "shut");
  ASSERT_EQ(::chmod((dir_ / "shut").c_str(), 0), 0);
  struct Case {
    std::string folder;
    std::string err;
  };
  const Case cases[] = {
      {"gone", "qfpsum: cannot change to 'gone': No such file or directory\n"},
      {"plain", "qfpsum: cannot change to 'plain': Not a directory\n"},
      {"shut", "qfpsum: cannot change to 'shut': Permission denied\n"},
      {"a\nb",
       "qfpsum: cannot change to 'a'$'\\n''b': No such file or "
       "directory\n"},
      {"", "qfpsum: cannot change to '': No such file or directory\n"},
  };
  RunOptions unprivileged;
  unprivileged.uid = testing_support::kNobody;  // where the test runs as root
  for (const Case& c : cases) {
    // Before any mode opens a name: the first case in each.
    for (const std::string& mode : {"-r", "-c", "--audit=list"}) {
      if (mode != "-r" && c.folder != "gone") continue;
      const RunResult run = Qfpsum({"-C", c.folder, mode, "a"}, unprivileged);
      EXPECT_EQ(run.out, "") << c.folder << mode;
      EXPECT_EQ(run.err, c.err) << mode;
      EXPECT_EQ(run.status, 2) << c.folder << mode;
    }
  }
  // Options that take one: a missing DIR is the command line's fault.
  const RunResult bare = Qfpsum({"-r", "-C"});
  EXPECT_EQ(bare.err,
            "qfpsum: option requires an argument -- 'C'\n"
            "Try 'qfpsum --help' for more information.\n");
  EXPECT_EQ(bare.status, 2);
}

}  // namespace
}  // namespace quickfp
