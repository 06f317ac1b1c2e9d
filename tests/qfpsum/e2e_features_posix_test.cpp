// End to end on POSIX: qfpsum's audit of a tree against a saved list, the
// selection of what a walk lists (--exclude, -x, -L, its own output never),
// and its progress line on a terminal.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "sum_lines.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::Names;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::StdoutTo;

class FeaturesTest : public testing_support::ToolRunTest {
 public:
  // Writes a file below the test's folder, from a case's lambda too; the
  // sizes of the files of a case differ, so that no two look alike.
  using FolderTest::File;

  // A tree `d` of files whose sizes all differ, each large enough that an
  // audit claims its move.
  void Tree() {
    File("d/a", std::string(1100, 'a'));
    File("d/b", std::string(2200, 'b'));
    File("d/c", std::string(3300, 'c'));
    File("d/sub/e", std::string(4400, 'e'));
  }
};

// --- the names in messages ------------------------------------------------

// The name a "TOOL: NAME: No such file or directory" message shows.
std::string MissingShown(const RunResult& result, const std::string& tool) {
  const std::string head = tool + ": ";
  const std::string tail = ": No such file or directory\n";
  // A message of another shape comes back whole, so that the caller's failed comparison shows what
  // the tool really wrote.
  if (!result.err.starts_with(head) || !result.err.ends_with(tail)) {
    return "unexpected: " + result.err;
  }
  // From "qfpsum: 'a list': No such file or directory\n" this leaves 'a list' with its quotes,
  // which are the very thing compared.
  return result.err.substr(head.size(),
                           result.err.size() - head.size() - tail.size());
}

// None of these names exists, so both tools fail on them, and md5sum's own message is the
// reference for the quoting. The expectation is thus not written out here and follows the md5sum
// installed.
TEST_F(FeaturesTest, MessagesQuoteNamesAsMd5sumDoes) {
  if (std::system("command -v md5sum >/dev/null") != 0) {
    GTEST_SKIP() << "no md5sum";
  }
  // The names differ in what a shell would make of them: a space, a quote, a quote together with
  // '$', control bytes, a backslash, '#' at the start and inside, a byte that is not UTF-8,
  // printable UTF-8, and a control character encoded in UTF-8.
  const std::string names[] = {"plain.txt",
                               "sp ace",
                               "it's",
                               "a'b$c",
                               "a\nb",
                               "c\rd",
                               "\x01start",
                               "esc\x1b[0m",
                               "back\\slash",
                               "#hash",
                               "mid#~",
                               "\xff",
                               "\xc3\xa9t\xc3\xa9",
                               "\xc2\x85"};
  RunOptions md5sum;
  md5sum.program = "md5sum";
  md5sum.wrapped = false;
  md5sum.working_directory = dir_;
  // C.UTF-8 keeps md5sum's messages untranslated, which MissingShown needs to find its tail, and
  // has it judge the bytes above 0x7f as UTF-8.
  md5sum.env = {"LC_ALL=C.UTF-8"};
  for (const std::string& name : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    const std::string expected =
        MissingShown(RunQuickfp({"--", name}, md5sum), "md5sum");
    const RunResult operand = Qfpsum({"--", name});
    EXPECT_EQ(MissingShown(operand, "qfpsum"), expected);
    EXPECT_EQ(operand.status, 1);
    // With -0 the names in the list end at a NUL, so "a\nb" stays one name. An operand and a
    // listed name must be quoted alike.
    File("names", name + '\0');
    EXPECT_EQ(MissingShown(Qfpsum({"-0", "--files-from=names"}), "qfpsum"),
              expected);
  }
  // Checking: standard output keeps the list's own escapes.
  File("list", "\\000 0  a\\nb\n");
  // The backslash that opens the list's line marks its name as escaped, so the file looked for is
  // 'a', a newline and 'b'.
  const RunResult checked = Qfpsum({"-c", "list"});
  EXPECT_EQ(checked.out, "\\a\\nb: FAILED open or read\n");
  // Standard error shows the same name quoted for a shell: 'a', then $'\n' for the newline, then
  // 'b'. The summary counts it as unreadable, not as a mismatch.
  EXPECT_EQ(checked.err,
            "qfpsum: 'a'$'\\n''b': No such file or directory\n"
            "qfpsum: WARNING: 1 listed file could not be read\n");
  // The list's own name goes through the same quoting; the space in it is what brings the quotes.
  File("a list", "no line\n");
  EXPECT_EQ(Qfpsum({"-c", "a list"}).err,
            "qfpsum: 'a list': no properly formatted fingerprint lines "
            "found\n");
}

// --- --audit ---------------------------------------------------------------

TEST_F(FeaturesTest, AuditReportsEachKindOfDifferenceInTheWalksOrder) {
  struct Case {
    const char* what;
    std::function<void(FeaturesTest&)> change;
    std::string lines;
  };
  const auto& d = dir_;
  const std::vector<Case> cases = {
      {"nothing", [](FeaturesTest&) {}, ""},
      {"a file's bytes",
       [](FeaturesTest& t) { t.File("d/b", std::string(2200, 'B')); },
       "changed  d/b\n"},
      {"a file's size",
       [](FeaturesTest& t) { t.File("d/b", std::string(2201, 'b')); },
       "changed  d/b\n"},
      {"a new file", [](FeaturesTest& t) { t.File("d/n", "new"); },
       "new  d/n\n"},
      {"a file removed", [&d](FeaturesTest&) { fs::remove(d / "d/b"); },
       "missing  d/b\n"},
      {"a file renamed",
       [&d](FeaturesTest&) { fs::rename(d / "d/b", d / "d/sub/z"); },
       "moved  d/sub/z\nfrom  d/b\n"},
      {"a new name with a newline",
       [](FeaturesTest& t) { t.File("d/new\nline", "x"); },
       "\\new  d/new\\nline\n"},
      {"a moved file, a change after it and a file missing",
       [&d](FeaturesTest& t) {
         fs::rename(d / "d/a", d / "d/0first");
         t.File("d/c", std::string(3301, 'c'));
         fs::remove(d / "d/sub/e");
       },
       "moved  d/0first\nfrom  d/a\nchanged  d/c\nmissing  d/sub/e\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "d");
    Tree();
    const RunResult saved = Qfpsum({"-r", "d"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    File("list", saved.out);
    c.change(*this);
    const RunResult audit = Qfpsum({"-r", "--audit=list", "d"});
    EXPECT_EQ(audit.out, c.lines) << c.what;
    EXPECT_EQ(audit.status, c.lines.empty() ? 0 : 1) << c.what;
    EXPECT_TRUE(audit.err.starts_with("qfpsum: list: ")) << audit.err;
  }
}

TEST_F(FeaturesTest, AuditSummarizesOnStandardError) {
  Tree();
  File("list", Qfpsum({"-r", "d"}).out);
  fs::rename(dir_ / "d/a", dir_ / "d/a2");
  File("d/b", "changed");
  File("d/n", "a new file");
  fs::remove(dir_ / "d/c");
  const RunResult audit = Qfpsum({"--audit", "list", "-r", "d"});
  EXPECT_EQ(audit.err,
            "qfpsum: list: 4 files, 1 unchanged, 1 changed, 1 new, 1 moved, "
            "1 missing\n");
  EXPECT_EQ(audit.status, 1);
  // The list from standard input.
  const RunResult piped = Shell("\"$QFPSUM\" -r --audit=- d < list");
  EXPECT_EQ(piped.out, audit.out);
  EXPECT_EQ(piped.err,
            "qfpsum: 'standard input': 4 files, 1 unchanged, 1 changed, 1 "
            "new, 1 moved, 1 missing\n");
}

TEST_F(FeaturesTest, AuditWithZeroReadsAndWritesLinesEndedByNul) {
  Tree();
  File("d/new\nline", std::string(5500, 'n'));
  File("list0", Qfpsum({"-z", "-r", "d"}).out);
  File("d/b", std::string(2200, 'B'));
  fs::rename(dir_ / "d/new\nline", dir_ / "d/moved\\name");
  const RunResult audit = Qfpsum({"-z", "-r", "--audit=list0", "d"});
  EXPECT_EQ(audit.out, std::string("changed  d/b\0moved  d/moved\\name\0"
                                   "from  d/new\nline\0",
                                   50));
  EXPECT_EQ(audit.status, 1) << audit.err;
}

TEST_F(FeaturesTest, AuditGivesTheSameLinesForEveryJobCountAndSource) {
  for (int i = 0; i < 600; ++i) {
    File("d/" + std::to_string(i % 9) + "/" + std::to_string(i),
         std::string(static_cast<std::size_t>(i + 1000), char('a' + i % 26)));
  }
  const RunResult saved = Qfpsum({"-r", "d"});
  File("list", saved.out);
  File("names", Names(saved.out));
  for (int i = 0; i < 600; i += 7) {
    const std::string name =
        "d/" + std::to_string(i % 9) + "/" + std::to_string(i);
    if (i % 3 == 0) fs::remove(dir_ / name);
    if (i % 3 == 1) File(name, "changed " + std::to_string(i));
    if (i % 3 == 2) fs::rename(dir_ / name, dir_ / (name + "-moved"));
  }
  const RunResult one = Qfpsum({"-j1", "-r", "--audit=list", "d"});
  ASSERT_EQ(one.status, 1) << one.err;
  ASSERT_NE(one.out.find("moved  "), std::string::npos);
  ASSERT_NE(one.out.find("changed  "), std::string::npos);
  ASSERT_NE(one.out.find("missing  "), std::string::npos);
  for (const char* jobs : {"-j2", "-j8", "-j32"}) {
    EXPECT_EQ(Qfpsum({jobs, "-r", "--audit=list", "d"}).out, one.out) << jobs;
  }
  // The names of the saved list itself: the moves are missing names then.
  const RunResult listed = Qfpsum({"--files-from=names", "--audit=list"});
  EXPECT_EQ(listed.status, 2);  // the names gone cannot be read
  EXPECT_EQ(listed.out.find("moved  "), std::string::npos);
  EXPECT_NE(listed.out.find("changed  "), std::string::npos);
}

TEST_F(FeaturesTest, AuditTroubleIsStatusTwo) {
  Tree();
  File("list", Qfpsum({"-r", "d"}).out);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  // The broken link is made after the list is saved and stays for all the cases. The first two
  // expect no message about it, so a list that cannot be read ends the run before the tree's files
  // are tried.
  fs::create_symlink("nowhere", dir_ / "d/broken");
  const std::vector<Case> cases = {
      {"no list",
       {"--audit=absent", "-r", "d"},
       "",
       "qfpsum: absent: No such file or directory\n"},
      {"a folder for a list",
       {"--audit=d", "-r", "d"},
       "",
       "qfpsum: d: Is a directory\n"},
      {"a file that cannot be read",
       {"--audit=list", "-r", "d"},
       "",
       "qfpsum: d/broken: No such file or directory\n"
       "qfpsum: list: 4 files, 4 unchanged, 0 changed, 0 new, 0 moved, 0 "
       "missing\n"},
      {"with --check",
       {"--audit=list", "-c", "list"},
       "",
       "qfpsum: --audit cannot be used with --check\n"
       "Try 'qfpsum --help' for more information.\n"},
      {"no list named",
       {"-r", "d", "--audit"},
       "",
       "qfpsum: option '--audit' requires an argument\n"
       "Try 'qfpsum --help' for more information.\n"},
      {"standard input for the list and a file",
       {"--audit=-", "d/a", "-"},
       "",
       "qfpsum: standard input cannot be both the saved list and a file\n"
       "Try 'qfpsum --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = Qfpsum(c.args);
    EXPECT_EQ(result.out, c.out) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(result.status, 2) << c.what;
  }
}

// Improper lines are warned of and passed over, wherever they stand: one comes before the proper
// lines and one after. They do not change the status, which stays 0 when the tree matches the
// rest.
TEST_F(FeaturesTest, AuditWarnsOfImproperLinesAndNamesTheRest) {
  Tree();
  File("list", "not a line\n" + Qfpsum({"-r", "d"}).out + "123 x\n");
  const RunResult audit = Qfpsum({"-r", "--audit=list", "d"});
  EXPECT_EQ(audit.out, "");
  EXPECT_EQ(audit.err,
            "qfpsum: WARNING: 2 lines are improperly formatted\n"
            "qfpsum: list: 4 files, 4 unchanged, 0 changed, 0 new, 0 moved, "
            "0 missing\n");
  EXPECT_EQ(audit.status, 0);
}

TEST_F(FeaturesTest, AuditHoldsAMillionEntriesWithin128MiB) {
  if (!testing_support::ToolWrapper().empty() ||
      QUICKFP_TOOL_INSTRUMENTED != 0) {
    GTEST_SKIP() << "a wrapper or the sanitizers need the memory";
  }
  constexpr int entries = 1000000;
  {
    // The block ends the stream's life, which flushes and closes the list before the tool reads
    // it.
    std::ofstream list(dir_ / "list", std::ios::binary);
    for (int i = 0; i < entries; ++i) {
      list << "123456789012345 " << i << "  data/folder-" << i % 1000
           << "/file-number-" << i << ".dat\n";
    }
  }
  // The folder walked is empty, so all the entries must be held to the end and reported as
  // missing.
  fs::create_directory(dir_ / "data");
  RunOptions to_file;
  to_file.stdout_to = StdoutTo::kFile;
  to_file.stdout_file = "out";
  using std::chrono_literals::operator""s;
  to_file.deadline = 40s;
  const RunResult audit = Qfpsum({"-r", "--audit=list", "data"}, to_file);
  ASSERT_EQ(audit.status, 1) << audit.err;
  EXPECT_EQ(std::count(audit.out.begin(), audit.out.end(), '\n'), entries);
  // Missing names keep the list's order. Sorted by name, file-number-1000, also in folder-0, would
  // come before anything in folder-1.
  EXPECT_TRUE(
      audit.out.starts_with("missing  data/folder-0/file-number-0.dat\n"
                            "missing  data/folder-1/file-number-1.dat\n"));
  // The largest resident size of any child this test waited for: the run.
  rusage usage{};
  // The figure is a maximum over all the children this process has waited for, so a larger child
  // run earlier in the same process would count as well.
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LE(usage.ru_maxrss, 128 * 1024) << "KiB";
}

// With as many descriptors as a ring could take, 1024 jobs that all have
// work at once (20,000 files of 40 KB) still hold few windows between them.
// The windows in use at once grow with the CPUs that run the jobs (about
// 12 MiB on 2, 15 to 24 on 15): the run gets 2, as on any machine.
TEST_F(FeaturesTest, ManyJobsAllAtWorkStayWithinTheirMemory) {
  if (!testing_support::ToolWrapper().empty() ||
      QUICKFP_TOOL_INSTRUMENTED != 0) {
    GTEST_SKIP() << "a wrapper or the sanitizers need the memory";
  }
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max != RLIM_INFINITY && files.rlim_max < 20000) {
    GTEST_SKIP() << "the descriptor limit is too low to give readers rings";
  }
  // The soft limit rises to 40000, or to the hard limit where that is lower. It is set in this
  // process because the tool inherits it when started.
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 40000);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  File("seed", std::string(40000, 'q'));
  const fs::path first = dir_ / "seed";
  for (int folder = 0; folder < 20; ++folder) {
    const fs::path dir = dir_ / "tree" / std::to_string(folder);
    fs::create_directories(dir);
    for (int i = 0; i < 1000; ++i) {
      // Hard links give the walk 20,000 names to read for the disk space of one 40,000-byte file,
      // where copies would take 800 MB.
      fs::create_hard_link(first, dir / std::to_string(i));
    }
  }
  RunOptions to_file;
  to_file.stdout_to = StdoutTo::kFile;
  to_file.stdout_file = "out";
  using std::chrono_literals::operator""s;
  to_file.deadline = 40s;
  to_file.cpus = 2;
  const RunResult run = Qfpsum({"-j", "1024", "-r", "tree"}, to_file);
  ASSERT_EQ(run.status, 0) << run.err;
  // One line for each link: the memory figure below counts for nothing if the run left part of the
  // work undone.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 20000);
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  // A stack and a reader for each thread, and a window for each file being
  // read: about 12 MiB. A block for listing folders kept by each thread
  // took 44, a window held by each as well 65, and a ring of reads for each
  // as well 80 to 90.
  EXPECT_LE(usage.ru_maxrss, 24 * 1024) << "KiB";
}

// --- --exclude, and the run's own output -------------------------------------

TEST_F(FeaturesTest, ExcludeLeavesOutWhatAPatternMatches) {
  for (const char* name : {"d/a.c", "d/a.o", "d/.git/config", "d/sub/x.o",
                           "d/sub/x.tmp", "d/sub/deep/x.tmp", "d/build/out",
                           "d/keep/build", "d/top", "d/sub/top"}) {
    // Each file holds its own name, so no two have the same bytes.
    File(name, name);
  }
  struct Case {
    std::vector<std::string> patterns;
    std::string names;
  };
  // In the last case "[ab].?" takes a.c and a.o, "s*" takes sub with all below it, and "[!.cd]*"
  // takes build, keep and top. ".git" and "config" begin with characters that set shuts out, so
  // d/.git/config is left. In the case before, the leading '/' of "/top" ties it to the folder
  // walked: d/top goes and d/sub/top stays.
  const std::vector<Case> cases = {
      {{},
       "d/.git/config\nd/a.c\nd/a.o\nd/build/out\nd/keep/build\n"
       "d/sub/deep/x.tmp\nd/sub/top\nd/sub/x.o\nd/sub/x.tmp\nd/top\n"},
      // On the last component, files and folders alike, at any depth.
      {{"*.o", ".git"},
       "d/a.c\nd/build/out\nd/keep/build\nd/sub/deep/x.tmp\nd/sub/top\n"
       "d/sub/x.tmp\nd/top\n"},
      // A trailing '/': folders only.
      {{"build/"},
       "d/.git/config\nd/a.c\nd/a.o\nd/keep/build\nd/sub/deep/x.tmp\n"
       "d/sub/top\nd/sub/x.o\nd/sub/x.tmp\nd/top\n"},
      // With a '/': the whole path below the folder walked; '*' stops at '/'.
      {{"sub/*.tmp", "/top"},
       "d/.git/config\nd/a.c\nd/a.o\nd/build/out\nd/keep/build\n"
       "d/sub/deep/x.tmp\nd/sub/top\nd/sub/x.o\n"},
      // Ten, none of which matches the folder named, "d".
      {{"[ab].?", "s*", "*/*.o", "??", "*~", "*.bak", "x", "y", "z", "[!.cd]*"},
       "d/.git/config\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-r", "d"};
    for (const std::string& pattern : c.patterns) {
      args.push_back("--exclude=" + pattern);
    }
    const RunResult result = Qfpsum(args);
    EXPECT_EQ(Names(result.out), c.names) << testing::PrintToString(c.patterns);
    // Leaving files out is no failure, even where a whole folder goes.
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(FeaturesTest, ExcludeMatchesOperandsButNeverTheFolderWalked) {
  File("a.o", "1");
  File("b.c", "22");
  File("d/x.o", "333");
  EXPECT_EQ(Names(Qfpsum({"--exclude=*.o", "a.o", "b.c"}).out), "b.c\n");
  // ".*" would match the name "." itself, yet the walk of "." goes ahead and its files are listed.
  EXPECT_EQ(Names(Qfpsum({"--exclude=.*", "-r", "."}).out),
            "./a.o\n./b.c\n./d/x.o\n");
  // A folder named as an operand can be left out by its name: "d" matches, so nothing below it is
  // listed and b.c alone remains.
  EXPECT_EQ(Names(Qfpsum({"--exclude=d", "-r", "d", "b.c"}).out), "b.c\n");
}

TEST_F(FeaturesTest, NeverListsTheFileItsOutputGoesTo) {
  Tree();
  RunOptions to_file;
  to_file.stdout_to = StdoutTo::kFile;
  to_file.stdout_file = "d/sums.qfp";
  // The file must exist before the run so that the links below can be made to it. Output written
  // through the name d/sums.qfp is then the same file under each of the three names.
  File("d/sums.qfp", "");
  // A second name for the same file shows that the output is known by its identity; comparing
  // paths would let d/sub/hard-link through.
  ASSERT_EQ(
      ::link((dir_ / "d/sums.qfp").c_str(), (dir_ / "d/sub/hard-link").c_str()),
      0);
  fs::create_symlink("../sums.qfp", dir_ / "d/sub/soft-link");
  const std::string all = "d/a\nd/b\nd/c\nd/sub/e\n";
  for (const char* jobs : {"-j1", "-j4"}) {
    const RunResult walk = Qfpsum({jobs, "-r", "d"}, to_file);
    EXPECT_EQ(Names(walk.out), all) << jobs;
    EXPECT_EQ(walk.err, "");
    EXPECT_EQ(walk.status, 0);
  }
  // An operand that names the output is dropped as well, without a walk.
  EXPECT_EQ(Names(Qfpsum({"d/a", "d/sums.qfp"}, to_file).out), "d/a\n");
  // Names from a list are taken as they are.
  File("names", "d/a\nd/sums.qfp\n");
  EXPECT_EQ(Names(Qfpsum({"--files-from=names"}, to_file).out),
            "d/a\nd/sums.qfp\n");
  // To a pipe, the same file is listed as any other.
  EXPECT_NE(Qfpsum({"-r", "d"}).out.find("d/sums.qfp"), std::string::npos);
  // Nor the saved list of an audit, in the tree it audits.
  File("d/list", Qfpsum({"-r", "d"}).out);
  const RunResult audit = Qfpsum({"--audit=d/list", "-r", "d"});
  EXPECT_EQ(audit.out, "");
  EXPECT_EQ(audit.status, 0) << audit.err;
}

// --- -L and -x
// -------------------------------------------------------------------

TEST_F(FeaturesTest, FollowWalksLinksToFoldersAndReportsEachLoopOnce) {
  Tree();
  File("elsewhere/f", "outside the tree");
  // A link's target is read from the folder that holds the link: this one leads out of the tree to
  // elsewhere, while ".." in d/sub leads back to d and closes a loop.
  fs::create_directory_symlink("../elsewhere", dir_ / "d/link");
  fs::create_directory_symlink("..", dir_ / "d/sub/up");
  const RunResult plain = Qfpsum({"-r", "d"});
  // Without -L, links to folders are passed over with no effect on the status.
  EXPECT_EQ(Names(plain.out), "d/a\nd/b\nd/c\nd/sub/e\n");
  EXPECT_EQ(plain.status, 0);
  for (const char* follow : {"-L", "--follow"}) {
    const RunResult followed = Qfpsum({"-r", follow, "d"});
    EXPECT_EQ(Names(followed.out), "d/a\nd/b\nd/c\nd/link/f\nd/sub/e\n");
    EXPECT_EQ(followed.err,
              "qfpsum: d/sub/up: file system loop detected, not walked\n");
    // A loop counts as a failure for the status, though the rest of the tree is still listed in
    // full.
    EXPECT_EQ(followed.status, 1);
  }
}

TEST_F(FeaturesTest, OneFileSystemStaysOnTheFoldersOwn) {
  struct stat here {};
  struct stat shm {};
  // The case needs two different devices. Where /dev/shm is absent or shares the test folder's
  // device, -x would have nothing to leave out.
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || !S_ISDIR(shm.st_mode)) {
    GTEST_SKIP() << "no other file system at /dev/shm";
  }
  Tree();
  std::string pattern = "/dev/shm/qfpsum-x-XXXXXX";
  // mkdtemp writes the name it chose over the X's in place, so from here on `pattern` is the
  // folder's real path.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::ofstream(pattern + "/f") << "on another file system";
  // A link brings the other file system into the tree without a mount, which is why all three runs
  // need -L.
  fs::create_directory_symlink(pattern, dir_ / "d/other");
  const RunResult both = Qfpsum({"-r", "-L", "d"});
  const RunResult one = Qfpsum({"-r", "-L", "-x", "d"});
  const RunResult long_form = Qfpsum({"-r", "-L", "--one-file-system", "d"});
  // This folder lies outside dir_, so it is removed here, once the three runs that read it are
  // over.
  fs::remove_all(pattern);
  EXPECT_EQ(Names(both.out), "d/a\nd/b\nd/c\nd/other/f\nd/sub/e\n");
  EXPECT_EQ(Names(one.out), "d/a\nd/b\nd/c\nd/sub/e\n");
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(long_form.out, one.out);
}

// --- --progress
// -------------------------------------------------------------------

TEST_F(FeaturesTest, ProgressIsRedrawnInPlaceOnATerminalOnly) {
  for (int i = 0; i < 200; ++i) {
    File("d/" + std::to_string(i), std::to_string(i));
  }
  RunOptions terminal;
  terminal.stderr_terminal = true;
  const RunResult plain = Qfpsum({"-r", "d"});
  const RunResult shown = Qfpsum({"-r", "--progress", "d"}, terminal);
  // The progress line goes to standard error alone and must leave the fingerprint lines as they
  // are.
  EXPECT_EQ(shown.out, plain.out);
  EXPECT_EQ(shown.status, 0);
  // Each drawing starts at the line's start; the walk has been listed by
  // the end, so the last one knows the files left.
  static const std::regex kDrawn(
      "(\r[0-9]+ files, [0-9]+ files/s[^\r\n]*)+"
      "\r200 files, [0-9]+ files/s, 0 left, 0:00:00 left\n");
  // The whole of standard error must match: at least one drawing before the last, each begun by a
  // carriage return, and a single newline at the very end.
  EXPECT_TRUE(std::regex_match(shown.err, kDrawn)) << shown.err;
  // Not on a pipe, nor without the option.
  EXPECT_EQ(Qfpsum({"-r", "--progress", "d"}).err, "");
  EXPECT_EQ(Qfpsum({"-r", "d"}, terminal).err, "");
}

TEST_F(FeaturesTest, ProgressKnowsTheTotalOfAListAndMakesWayForMessages) {
  File("a", "1");
  File("c", "333");
  // The middle name fails, so the run goes from a drawing through a message and back to a drawing.
  // After "a", two of the three names are left.
  File("names", "a\nabsent\nc\n");
  RunOptions terminal;
  terminal.stderr_terminal = true;
  const RunResult result =
      Qfpsum({"--files-from=names", "--progress"}, terminal);
  EXPECT_EQ(Names(result.out), "a\nc\n");
  EXPECT_EQ(result.status, 1);
  // The first file draws the line, with the list's total; the failure
  // erases it before its message.
  static const std::regex kDrawn(
      "\r1 files, [0-9]+ files/s, 2 left[^\r\n]*"
      "\r +\rqfpsum: absent: No such file or directory\n"
      "(\r[^\r\n]*)*\r3 files, [0-9]+ files/s, 0 left, 0:00:00 left\n");
  // A name that failed still counts as done: the last drawing says 3 files although two have
  // lines. Spaces between two carriage returns blank the line, so the message starts on a clean
  // one.
  EXPECT_TRUE(std::regex_match(result.err, kDrawn)) << result.err;
  File("list", Qfpsum({"a", "c"}).out);
  const RunResult check = Qfpsum({"-c", "--progress", "list"}, terminal);
  EXPECT_EQ(check.out, "a: OK\nc: OK\n");
  // Checking a list shows progress too and likewise ends with nothing left.
  EXPECT_TRUE(check.err.ends_with(", 0 left, 0:00:00 left\n")) << check.err;
}

}  // namespace
}  // namespace quickfp
