// End to end on POSIX: qfpsum --update, the saved list rewritten to the tree
// as it is, and the old list kept byte for byte under every fault: failed
// writes, syncs and renames, signals, a folder the user cannot write, and a
// list that is no regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

class UpdateE2eTest : public testing_support::ToolTest {
 protected:
  // The bytes of the file `name` in the test's folder.
  std::string Bytes(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // The line `qfpsum` prints for the file `name` as it is now.
  std::string LineOf(const std::string& name) const {
    const RunResult printed = Qfpsum({name});
    EXPECT_EQ(printed.status, 0) << printed.err;
    return printed.out;
  }

  // The files of the test's folder that a replacement left behind.
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.find(".qfpsum-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // A tree `d` of files whose sizes all differ, large enough that an audit
  // claims their moves, saved as `list` of mode 0640; its old bytes.
  std::string SavedTree() {
    File("d/a", std::string(1100, 'a'));
    File("d/b", std::string(2200, 'b'));
    File("d/sub/e", std::string(4400, 'e'));
    File("d/x.tmp", std::string(3300, 'x'));
    const RunResult saved = Qfpsum({"-r", "d"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    File("list", saved.out);
    EXPECT_EQ(::chmod((dir_ / "list").c_str(), 0640), 0);
    return saved.out;
  }

  // A tree `t` of many files with long names, so that its list takes more
  // than one write, saved as `list`, and one more file; the list's bytes.
  std::string SavedLongTree() {
    for (int i = 0; i < 700; ++i) {
      File("t/" + std::to_string(1000 + i) + std::string(100, 'n'), "");
    }
    const RunResult saved = Qfpsum({"-r", "t"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_GT(saved.out.size(), std::size_t{1} << 16);
    File("list", saved.out);
    File("t/new", "one more");
    return saved.out;
  }
};

TEST_F(UpdateE2eTest, RewritesTheListInItsOrderKeepingItsModeAndOwner) {
  SavedTree();
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown((dir_ / "list").c_str(), kNobody, kNobody), 0);
  fs::rename(dir_ / "d/a", dir_ / "d/z");
  File("d/b", std::string(2201, 'B'));
  fs::remove(dir_ / "d/x.tmp");
  File("d/c", "new");
  File("d/sub/f", "new below");
  const RunResult updated = Qfpsum({"-r", "--audit=list", "--update", "d"});
  EXPECT_EQ(updated.out,
            "changed  d/b\nnew  d/c\nnew  d/sub/f\nmoved  d/z\nfrom  d/a\n"
            "missing  d/x.tmp\n");
  EXPECT_EQ(updated.err,
            "qfpsum: list: 5 files, 1 unchanged, 1 changed, 2 new, 1 moved, "
            "1 missing\n");
  EXPECT_EQ(updated.status, 1);
  // The moved name in the old one's place, each new one after the name the
  // walk met before it, the missing one dropped.
  EXPECT_EQ(Bytes("list"), LineOf("d/z") + LineOf("d/b") + LineOf("d/c") +
                               LineOf("d/sub/e") + LineOf("d/sub/f"));
  struct stat list = {};
  ASSERT_EQ(::stat((dir_ / "list").c_str(), &list), 0);
  EXPECT_EQ(list.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(list.st_uid, kNobody);
    EXPECT_EQ(list.st_gid, kNobody);
  }
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  const RunResult clean = Qfpsum({"-r", "--audit=list", "--update", "d"});
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.status, 0) << clean.err;
  // Nothing differs: the list is not written at all.
  struct stat again = {};
  ASSERT_EQ(::stat((dir_ / "list").c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, list.st_ino);
}

TEST_F(UpdateE2eTest, ZeroEndedListsAreRewrittenZeroEnded) {
  File("d/a", "a");
  File("d/b\nnewline", "b");
  const RunResult saved = Qfpsum({"-z", "-r", "d"});
  File("list", saved.out);
  File("d/c", "c");
  const RunResult updated =
      Qfpsum({"-z", "-r", "--audit=list", "--update", "d"});
  EXPECT_EQ(updated.status, 1) << updated.err;
  EXPECT_EQ(Bytes("list"), Qfpsum({"-z", "-r", "d"}).out);
}

TEST_F(UpdateE2eTest, ALinkToTheListStaysALinkToTheListUpdated) {
  const std::string old = SavedTree();
  fs::create_directory(dir_ / "lists");
  fs::rename(dir_ / "list", dir_ / "lists/saved");
  fs::create_symlink("lists/saved", dir_ / "list");
  File("d/new", "new");
  const RunResult updated =
      Qfpsum({"--status", "-r", "--audit=list", "--update", "d"});
  EXPECT_EQ(updated.status, 1) << updated.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "list"));
  EXPECT_EQ(Bytes("lists/saved"), Qfpsum({"-r", "d"}).out);
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
}

TEST_F(UpdateE2eTest, AFaultAtAnyStepLeavesTheOldListByteForByte) {
  if (!testing_support::ToolWrapper().empty() ||
      std::system("command -v strace >/dev/null") != 0) {
    GTEST_SKIP() << "needs strace, and the tool without a wrapper";
  }
  if (testing_support::kToolInstrumented) {
    GTEST_SKIP() << "the sanitizers make system calls of their own";
  }
  const std::string old = SavedLongTree();
  const std::string reason_of[] = {"No space left on device",
                                   "Input/output error"};
  struct Case {
    std::string inject;  // strace's -e inject=...
    std::string reason;  // of the message, "" for a signal
    int signal = 0;      // that ends the run
  };
  std::vector<Case> cases;
  // Every write of the new list in turn (--status: the run writes nothing
  // else), until one past the last.
  for (int when = 1; when <= 3; ++when) {
    for (const char* error : {"ENOSPC", "EIO"}) {
      cases.push_back(
          {"write:error=" + std::string(error) +
               ":when=" + std::to_string(when),
           error == std::string("EIO") ? reason_of[1] : reason_of[0]});
    }
  }
  cases.push_back({"fsync:error=EIO:when=1", reason_of[1]});
  cases.push_back({"fchmod:error=EPERM", "Operation not permitted"});
  cases.push_back({"rename:error=EXDEV", "Invalid cross-device link"});
  cases.push_back({"write:signal=SIGKILL:when=2", "", SIGKILL});
  cases.push_back({"fsync:signal=SIGKILL:when=1", "", SIGKILL});
  cases.push_back({"rename:signal=SIGKILL", "", SIGKILL});
  // A stop signal removes the new file as the run ends.
  cases.push_back({"fsync:signal=SIGTERM:when=1", "", SIGTERM});
  int written = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inject);
    File("list", old);
    const RunResult run =
        Traced({"-f", "-o", "/dev/null", "-e", "inject=" + c.inject},
               {"--status", "-r", "--audit=list", "--update", "t"});
    if (run.status == 1) {
      // The fault came past the run's last write of the list.
      ++written;
      EXPECT_EQ(Bytes("list"), Qfpsum({"-r", "t"}).out);
      continue;
    }
    EXPECT_EQ(Bytes("list"), old);
    if (c.signal != 0) {
      EXPECT_EQ(run.signal, c.signal);
      // SIGKILL leaves the new file, named for what it is.
      if (c.signal == SIGTERM) {
        EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
      }
      for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("list.")) {
          EXPECT_TRUE(name.starts_with("list.qfpsum-")) << name;
          fs::remove(entry.path());
        }
      }
      continue;
    }
    EXPECT_EQ(run.err, "qfpsum: list: cannot update: " + c.reason + "\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  }
  // Only the write one past the last left the run whole.
  EXPECT_EQ(written, 2);
}

TEST_F(UpdateE2eTest, AFolderTheUserCannotWriteOrAFileThatFailedKeepsTheList) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const std::string old = SavedTree();
  fs::create_directory(dir_ / "ro");
  fs::copy_file(dir_ / "list", dir_ / "ro/list");
  ASSERT_EQ(::chmod((dir_ / "ro/list").c_str(), 0666), 0);
  File("d/new", "new");
  RunOptions as_nobody;
  as_nobody.uid = kNobody;
  const RunResult denied =
      Qfpsum({"--status", "-r", "--audit=ro/list", "--update", "d"}, as_nobody);
  EXPECT_EQ(denied.err, "qfpsum: ro/list: cannot update: Permission denied\n");
  EXPECT_EQ(denied.status, 2);
  EXPECT_EQ(Bytes("ro/list"), old);
  // A file that could not be read would drop its name: no update.
  ASSERT_EQ(::chmod((dir_ / "list").c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir_ / "d/b").c_str(), 0), 0);
  const RunResult unread =
      Qfpsum({"--status", "-r", "--audit=list", "--update", "d"}, as_nobody);
  EXPECT_EQ(unread.err,
            "qfpsum: d/b: Permission denied\n"
            "qfpsum: list: not updated: some files could not be read\n");
  EXPECT_EQ(unread.status, 2);
  EXPECT_EQ(Bytes("list"), old);
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
}

TEST_F(UpdateE2eTest, AListThatIsNoRegularFileIsRefused) {
  const std::string old = SavedTree();
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const std::string try_help = "Try 'qfpsum --help' for more information.\n";
  struct Case {
    std::string script;  // run by bash, $QFPSUM the tool
    std::string err;
  };
  const Case cases[] = {
      {"$QFPSUM -r --audit=- --update d <list",
       "qfpsum: --update needs the saved list in a file, not standard "
       "input\n"},
      {"cat list | $QFPSUM -r --audit=/dev/stdin --update d",
       "qfpsum: --update needs the saved list in a file, not standard "
       "input\n"},
      // A FIFO nobody writes: refused before its open could wait.
      {"$QFPSUM -r --audit=fifo --update d",
       "qfpsum: --update needs the saved list in a regular file, not fifo\n"},
      {"$QFPSUM -r --audit=<(cat list) --update d 2>&1 >/dev/null | "
       "sed 's,/dev/fd/[0-9]*,PIPE,' >&2",
       "qfpsum: --update needs the saved list in a regular file, not PIPE\n"},
      {"$QFPSUM -r --update d",
       "qfpsum: the --update option is meaningful only with --audit\n"},
  };
  File("d/new", "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    RunOptions bash;
    bash.program = "/bin/bash";
    const RunResult run = Shell("set -o pipefail; " + c.script,
                                testing_support::ShellTools::kWrapped, bash);
    EXPECT_EQ(run.err, c.err + try_help);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Bytes("list"), old);
  }
}

}  // namespace
}  // namespace quickfp
