// End to end on POSIX: qfpsum's walk stays in its tree while the tree
// changes under it, reaches any depth, and reports a listing cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reference_fingerprint.h"
#include "spawn_posix.h"
#include "tool_test_posix.h"

extern char** environ;

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::ReferenceFingerprint;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using Clock = std::chrono::steady_clock;

// A directory of the test's own, with files at any depth in it.
using WalkTest = testing_support::ToolTest;

// The system call each thread of `pid` is in ("1" for write), or "running".
std::vector<std::pair<pid_t, std::string>> ThreadCalls(pid_t pid) {
  std::vector<std::pair<pid_t, std::string>> calls;
  std::error_code error;
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    std::ifstream syscall(task.path() / "syscall");
    std::string call;
    syscall >> call;
    calls.emplace_back(std::stoi(task.path().filename()), call);
  }
  return calls;
}

// True when qfpsum, `pid`, is held: its main thread waits to write to a full
// pipe, and every other thread sleeps on a futex (the walk ahead with its
// names queued, the workers with no work) or in io_uring_enter (the ring's
// own workers, which the kernel adds to the process when a read or an open
// cannot be done at once).
bool Held(pid_t pid) {
  static constexpr char kWrite[] = "1";
  static constexpr char kFutex[] = "202";
  static constexpr char kRingEnter[] = "426";
  const auto calls = ThreadCalls(pid);
  if (calls.empty()) return false;
  for (const auto& [thread, call] : calls) {
    if (thread == pid ? call != kWrite : call != kFutex && call != kRingEnter) {
      return false;
    }
  }
  return true;
}

// A run of qfpsum whose standard output is a pipe nobody reads until
// Finish: the run is held once the pipe and qfpsum's buffer are full.
class HeldRun {
 public:
  HeldRun(const std::vector<std::string>& args, const fs::path& err_file) {
    int out[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    out_ = out[0];
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv_text = {QFPSUM_TOOL};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, QFPSUM_TOOL, &actions, nullptr, argv.data(),
                            environ),
              0);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
  }
  ~HeldRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Waits until the run is held; false if it is not within seconds.
  bool AwaitHeld() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (Held(pid_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // What each thread of the run is in, as a failure to see it held shows.
  [[nodiscard]] std::string Calls() const {
    std::string calls;
    for (const auto& [thread, call] : ThreadCalls(pid_)) {
      calls += std::to_string(thread) + ": " + call + "\n";
    }
    return calls;
  }

  // Reads the rest of standard output and waits for the run's end: its
  // exit status, -1 if it had to be killed.
  int Finish(std::string& out) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    char buffer[65536];
    for (;;) {
      pollfd ready{out_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - Clock::now());
      if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) <= 0) {
        return -1;
      }
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    if (::waitpid(std::exchange(pid_, 0), &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// What a held run gave once its folders were swapped for links.
struct SwappedRun {
  std::string out;
  std::string err;
  int status = 0;
};

// Runs `args`, and while the run is held swaps each of `folders` (names in
// `tree`) for a link to "../outside"; puts the folders back after the run.
SwappedRun RunSwappingForLinks(const std::vector<std::string>& args,
                               const fs::path& tree,
                               const std::vector<std::string>& folders) {
  const fs::path err_file = tree.parent_path() / "err";
  SwappedRun result;
  {
    HeldRun run(args, err_file);
    EXPECT_TRUE(run.AwaitHeld()) << ReadFile(err_file) << run.Calls();
    for (const std::string& folder : folders) {
      fs::rename(tree / folder, tree.parent_path() / (folder + ".aside"));
      fs::create_directory_symlink("../outside", tree / folder);
    }
    result.status = run.Finish(result.out);
  }
  for (const std::string& folder : folders) {
    fs::remove(tree / folder);
    fs::rename(tree.parent_path() / (folder + ".aside"), tree / folder);
  }
  result.err = ReadFile(err_file);
  return result;
}

TEST_F(WalkTest, AFolderSwappedForALinkDuringTheWalkIsNotFollowed) {
  if (access("/proc/self/syscall", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/PID/syscall to see the run held";
  }
  // "a" has more names than the walk takes ahead of a held run, with long
  // names so that few lines fill the pipe; "b" comes after it. Outside the
  // tree, "outside" holds files of a's names (sparse, 7777 bytes) and more.
  static constexpr int kFiles = 10000;
  const std::string filler(150, 'n');
  std::vector<std::string> names;
  names.reserve(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    names.push_back(filler + std::to_string(100000 + i));
  }
  fs::create_directories(dir_ / "tree/a");
  fs::create_directories(dir_ / "outside");
  for (const std::string& name : names) {
    std::ofstream(dir_ / "tree/a" / name) << "x";
  }
  for (const std::string& name : names) {
    const int fd = ::open((dir_ / "outside" / name).c_str(),
                          O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 7777), 0);
    ::close(fd);
  }
  File("outside/secret-name", "never listed");
  File("tree/b/inside", "listed only if b is walked before the swap");
  const std::string tree = (dir_ / "tree").string();

  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    // Held, "a" was listed and its files are on their way; "b" is not
    // listed.
    const auto [out, err, status] =
        RunSwappingForLinks({jobs, "-r", tree}, dir_ / "tree", {"a", "b"});

    // Every line is one of a's files, as it was listed: none is a file
    // outside the tree, and "b" was not walked through the link.
    std::istringstream lines(out);
    int count = 0;
    std::string listed = "000 1  " + tree;
    listed.append("/a/").append(filler);
    std::string outside;  // the first line that is not as listed
    for (std::string line; std::getline(lines, line); ++count) {
      if (outside.empty() && !line.starts_with(listed)) {
        outside = line;
      }
    }
    EXPECT_EQ(outside, "");
    EXPECT_GT(count, 0);
    EXPECT_NE(err.find("qfpsum: " + tree + "/b: "), std::string::npos) << err;
    EXPECT_EQ(err.find("inside"), std::string::npos) << err;
    EXPECT_EQ(err.find("secret"), std::string::npos) << err;
    EXPECT_EQ(status, 1);
  }
}

TEST_F(WalkTest, WithHelpersAFoldersNamesComeOutBeforeTheTreeIsListed) {
  if (access("/proc/self/syscall", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/PID/syscall to see the run held";
  }
  // "a" has more names than wait ahead of a held run; after it come more
  // folders, or more names in fewer folders, than helpers list ahead, then
  // "zz". Held in "a", the run has handed on a's names with "zz" not
  // listed: swapped for a link then, "a" gives none of the files outside,
  // and "zz" is not entered.
  static constexpr int kFiles = 10000;
  const std::string filler(150, 'n');
  fs::create_directories(dir_ / "tree/a");
  fs::create_directories(dir_ / "outside");
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = filler + std::to_string(100000 + i);
    std::ofstream(dir_ / "tree/a" / name) << "x";
    std::ofstream(dir_ / "outside" / name) << "outside";
  }
  File("tree/zz/inside", "listed only if zz is listed before the swap");
  const std::string tree = (dir_ / "tree").string();

  struct Shape {
    int folders;  // "c100" on, between "a" and "zz"
    int files;    // in each
  };
  for (const Shape shape : {Shape{100, 1}, Shape{40, 1000}}) {
    for (int i = 0; i < shape.folders; ++i) {
      const fs::path folder = dir_ / "tree" / ("c" + std::to_string(100 + i));
      fs::create_directory(folder);
      for (int f = 0; f < shape.files; ++f) {
        std::ofstream(folder / std::to_string(f)) << "x";
      }
    }
    for (const char* jobs : {"-j12", "-j18"}) {
      SCOPED_TRACE(std::to_string(shape.folders) + " folders, " + jobs);
      const auto [out, err, status] =
          RunSwappingForLinks({jobs, "-r", tree}, dir_ / "tree", {"a", "zz"});
      std::istringstream lines(out);
      int from_a = 0;
      int from_c = 0;
      std::string outside;  // the first line neither of a's nor of a c
      std::string of_a = "000 1  " + tree + "/a/";
      of_a.append(filler);
      const std::string of_c = "000 1  " + tree + "/c";
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(of_a)) {
          ++from_a;
        } else if (line.starts_with(of_c)) {
          ++from_c;
        } else if (outside.empty()) {
          outside = line;
        }
      }
      EXPECT_EQ(outside, "");
      EXPECT_GT(from_a, 0);
      EXPECT_EQ(from_c, shape.folders * shape.files);
      EXPECT_NE(err.find("qfpsum: " + tree + "/zz: "), std::string::npos)
          << err.substr(err.size() - std::min<std::size_t>(err.size(), 300));
      EXPECT_EQ(err.find("inside"), std::string::npos);
      EXPECT_EQ(status, 1);
    }
    for (int i = 0; i < shape.folders; ++i) {
      fs::remove_all(dir_ / "tree" / ("c" + std::to_string(100 + i)));
    }
  }
}

// A chain of folders "d", `depth` deep below `root`, with a file "f" at
// every 100th level and at the bottom, made and removed by descriptor:
// no path to its bottom is short enough for the system's calls.
class DeepTree {
 public:
  static constexpr int kDepth = 2500;

  explicit DeepTree(const fs::path& root) : root_(root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < kDepth; ++level) {
      if (HasFile(level)) {
        const int file =
            ::openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const std::string bytes = Bytes(level);
        EXPECT_EQ(::write(file, bytes.data(), bytes.size()),
                  ssize_t(bytes.size()));
        ::close(file);
      }
      if (level + 1 == kDepth) break;
      EXPECT_EQ(::mkdirat(fd, "d", 0755), 0);
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    ::close(fd);
  }
  ~DeepTree() {
    int fd = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int levels = 0;
    for (int next;
         (next = ::openat(
              fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0;
         ++levels) {
      ::close(fd);
      fd = next;
    }
    for (; fd >= 0; --levels) {
      ::unlinkat(fd, "f", 0);
      if (levels == 0) break;
      const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = parent;
      ::unlinkat(fd, "d", AT_REMOVEDIR);
    }
    ::close(fd);
  }
  DeepTree(const DeepTree&) = delete;
  DeepTree& operator=(const DeepTree&) = delete;

  static bool HasFile(int level) {
    return level % 100 == 0 || level + 1 == kDepth;
  }
  static std::string Bytes(int level) {
    return std::string(std::size_t(level % 97 * 10), char('a' + level % 26));
  }

  // The lines of a walk of the tree named `shown`: "d" sorts before "f", so
  // the deepest file comes first.
  static std::string Lines(const std::string& shown) {
    std::string lines;
    for (int level = kDepth - 1; level >= 0; --level) {
      if (!HasFile(level)) continue;
      std::string name = shown;
      for (int i = 0; i < level; ++i) name += "/d";
      const std::string bytes = Bytes(level);
      lines += ReferenceFingerprint(bytes) + " " +
               std::to_string(bytes.size()) + "  " + name + "/f\n";
    }
    return lines;
  }

 private:
  fs::path root_;
};

TEST_F(WalkTest, WalksATreeDeeperThanAnyPathTheSystemTakes) {
  fs::create_directory(dir_ / "deep");
  const DeepTree deep(dir_ / "deep");
  // Named from its parent, so that the limit lies well inside the tree;
  // with few descriptors, far fewer than the tree's depth.
  const std::string expected = DeepTree::Lines("deep");
  ASSERT_GT(expected.size(), std::size_t{PATH_MAX} * 2);
  for (const char* jobs : {"-j1", "-j4", "-j12"}) {
    SCOPED_TRACE(jobs);
    const RunResult result = Shell(
        std::string("ulimit -n 100 && exec \"$QFPSUM\" ") + jobs + " -r deep");
    EXPECT_TRUE(result.err.empty()) << result.err.substr(0, 300);
    EXPECT_TRUE(result.out == expected) << result.out.substr(0, 300);
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WalkTest, NamesFilesAfterTheOperandAsFindDoes) {
  File("t/x", "1");
  File("t/s/y", "22");
  struct Case {
    std::string operand;
    std::string prefix;  // of each name
  };
  for (const Case& c : {Case{"t", "t/"}, Case{"t/", "t/"}, Case{"t//", "t//"},
                        Case{"./t", "./t/"}}) {
    SCOPED_TRACE(c.operand);
    RunOptions options;
    options.working_directory = dir_;
    for (const char* jobs : {"-j1", "-j3"}) {
      const RunResult result = Qfpsum({jobs, "-r", c.operand}, options);
      EXPECT_EQ(result.out,
                "000 2  " + c.prefix + "s/y\n000 1  " + c.prefix + "x\n");
      EXPECT_EQ(result.status, 0);
    }
  }
}

// The names of qfpsum's lines `out`, NUL-ended with `zero`, else unescaped.
std::vector<std::string> LineNames(const std::string& out, bool zero) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line, zero ? '\0' : '\n');) {
    const bool escaped = !zero && line.starts_with('\\');
    std::string name = line.substr(line.find("  ") + 2);
    if (escaped) {
      std::string plain;
      for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 1 < name.size()) {
          ++i;
          plain.push_back(name[i] == 'n' ? '\n' : name[i]);
        } else {
          plain.push_back(name[i]);
        }
      }
      name = plain;
    }
    names.push_back(name);
  }
  return names;
}

TEST_F(WalkTest, ZeroEndedLinesLeaveWhatAPatternMeansAsItIs) {
  // A backslash is a byte of a name, and in a pattern the escape, with -z
  // as without: -z changes how lines end, not what is left out.
  for (const char* name : {"t/a\\b", "t/b", "t/*", "t/x"}) File(name, "1");
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"b", {"t/*", "t/a\\b", "t/x"}},
      {"\\*", {"t/a\\b", "t/b", "t/x"}},
      {"a\\\\b", {"t/*", "t/b", "t/x"}},
      {"*\\\\*", {"t/*", "t/b", "t/x"}},
  };
  RunOptions options;
  options.working_directory = dir_;
  // The tree walked, and its files named as operands.
  const std::vector<std::vector<std::string>> operands = {
      {"-r", "t"}, {"t/*", "t/a\\b", "t/b", "t/x"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& named : operands) {
      for (const bool zero : {false, true}) {
        SCOPED_TRACE(c.pattern + (zero ? " -z " : " ") + named[0]);
        std::vector<std::string> args = {"--exclude=" + c.pattern};
        if (zero) args.emplace_back("-z");
        args.insert(args.end(), named.begin(), named.end());
        const RunResult result = Qfpsum(args, options);
        EXPECT_EQ(LineNames(result.out, zero), c.names);
        EXPECT_EQ(result.status, 0);
      }
    }
  }
}

TEST_F(WalkTest, FollowSeesALinkToTheRootInTheRootAsALoop) {
  File("t/f", "1");
  File("t/sub/g", "22");
  fs::create_directory_symlink(".", dir_ / "t/self");
  fs::create_directory_symlink("..", dir_ / "t/sub/up");
  RunOptions options;
  options.working_directory = dir_;
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    const RunResult result = Qfpsum({jobs, "-r", "-L", "t"}, options);
    EXPECT_EQ(result.out, "000 1  t/f\n000 2  t/sub/g\n");
    EXPECT_EQ(result.err,
              "qfpsum: t/self: file system loop detected, not walked\n"
              "qfpsum: t/sub/up: file system loop detected, not walked\n");
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(WalkTest, WalkMessagesComeAfterTheLinesBeforeThemAtEveryJobs) {
  // 300 files, a link back to the root, a folder that cannot be read, 100
  // files: in 2>&1 each message stands where the walk came to it.
  std::string before;
  std::string after;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "t/a" + std::to_string(1000 + i);
    File(name, "1");
    before += "000 1  " + name + "\n";
  }
  for (int i = 0; i < 100; ++i) {
    const std::string name = "t/d" + std::to_string(1000 + i);
    File(name, "22");
    after += "000 2  " + name + "\n";
  }
  fs::create_directory_symlink(".", dir_ / "t/b");
  File("t/c/hidden", "333");
  fs::permissions(dir_ / "t/c", fs::perms::none);
  const std::string expected =
      before + "qfpsum: t/b: file system loop detected, not walked\n" +
      "qfpsum: t/c: Permission denied\n" + after;
  RunOptions options;
  options.working_directory = dir_;
  options.program = "/bin/sh";
  options.wrapped = false;
  // Another user, whom the folder keeps out.
  if (::geteuid() == 0) options.uid = testing_support::kNobody;
  for (const char* jobs : {"-j1", "-j2", "-j8"}) {
    SCOPED_TRACE(jobs);
    const RunResult result =
        RunQuickfp({"-c", "exec \"$0\" \"$@\" 2>&1", QfpsumForOthers(), jobs,
                    "-r", "-L", "t"},
                   options);
    EXPECT_TRUE(result.out == expected)
        << result.out.substr(result.out.size() > 9000 ? 9000 : 0, 900);
    EXPECT_EQ(result.status, 1);
  }
  fs::permissions(dir_ / "t/c", fs::perms::owner_all);
}

TEST_F(WalkTest, NotesEachExcludePatternThatMatchedNothing) {
  File("tree/d01/f", "1");
  File("tree/g.tmp", "22");
  File("x.o", "333");
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      // The common mistake: a pattern spelled with the operand's own name.
      {{"--exclude=tree/d01", "-r", "tree"},
       "000 1  tree/d01/f\n000 2  tree/g.tmp\n",
       "qfpsum: --exclude='tree/d01' matched nothing\n"},
      {{"--exclude=d01", "--exclude=*.tmp", "-r", "tree"}, "", ""},
      // An operand left out is a match too; each unmatched one is named.
      {{"--exclude=*.o", "--exclude=*.bak", "--exclude=it's", "x.o", "-r",
        "tree"},
       "000 1  tree/d01/f\n000 2  tree/g.tmp\n",
       std::string("qfpsum: --exclude='*.bak' matched nothing\n") +
           "qfpsum: --exclude=\"it's\" matched nothing\n"},
  };
  RunOptions options;
  options.working_directory = dir_;
  for (const Case& c : cases) {
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(testing::PrintToString(c.args) + jobs);
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), jobs);
      const RunResult result = Qfpsum(args, options);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.status, 0);
    }
  }
}

TEST_F(WalkTest, WalksIntoMountsInTheTreeOfTheSameDeviceOrAnother) {
  // A folder of this file system bound at t/m, a tmpfs at t/n: a mount
  // point is listed with the number of the folder it covers, and a mounted
  // root may share its number with a folder above it.
  File("t/f", "1");
  File("other/x", "22");
  fs::create_directories(dir_ / "t/m");
  fs::create_directories(dir_ / "t/n");
  RunOptions options;
  options.working_directory = dir_;
  options.program = "unshare";
  options.wrapped = false;
  const RunResult probe = RunQuickfp({"-m", "--propagation", "private", "mount",
                                      "-t", "tmpfs", "tmpfs", "t/n"},
                                     options);
  if (probe.status != 0) GTEST_SKIP() << "no mount here: " << probe.err;
  for (const char* jobs : {"-j1", "-j8"}) {
    SCOPED_TRACE(jobs);
    const RunResult result =
        RunQuickfp({"-m", "--propagation", "private", "/bin/sh", "-c",
                    std::string("mount --bind other t/m && ") +
                        "mount -t tmpfs tmpfs t/n && printf 333 > t/n/y && " +
                        "exec \"$0\" \"$@\"",
                    QFPSUM_TOOL, jobs, "-r", "t"},
                   options);
    EXPECT_EQ(result.out, "000 1  t/f\n000 2  t/m/x\n000 3  t/n/y\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WalkTest, AListingCutShortIsReportedWithTheEntriesItGave) {
  if (!testing_support::ToolWrapper().empty() ||
      testing_support::kToolInstrumented) {
    GTEST_SKIP() << "the tool runs under a wrapper or a sanitizer";
  }
  if (std::system("command -v strace >/dev/null") != 0) {
    GTEST_SKIP() << "no strace";
  }
  // More entries than one getdents64 call gives, so that the second fails
  // midway.
  static constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    File("big/file-with-a-name-long-enough-" + std::to_string(i), "");
  }
  const std::string big = (dir_ / "big").string();
  for (const char* jobs : {"-j1", "-j4"}) {
    SCOPED_TRACE(jobs);
    const RunResult result =
        Traced({"-f", "-o", "/dev/null", "-e", "trace=getdents64", "-e",
                "inject=getdents64:error=EIO:when=2"},
               {jobs, "-r", big});
    const auto lines = std::count(result.out.begin(), result.out.end(), '\n');
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, kFiles);
    EXPECT_EQ(result.err, "qfpsum: " + big + ": Input/output error\n");
    EXPECT_EQ(result.status, 1);
  }
}

// The threads of a run traced for clone, clone3 and exit: the most it had
// at once, its main thread among them, and those it started.
struct ThreadCount {
  int most = 1;
  int started = 0;
};

ThreadCount CountThreads(const std::string& trace) {
  ThreadCount count;
  int live = 1;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" exit(") != std::string::npos) {
      --live;
      continue;
    }
    // A clone's return, on its line or on the line that resumes it: the
    // new thread's id.
    const std::size_t equals = line.rfind(") = ");
    if (line.find("clone") == std::string::npos ||
        equals == std::string::npos ||
        std::atoi(line.c_str() + equals + 4) <= 0) {
      continue;
    }
    ++count.started;
    count.most = std::max(count.most, ++live);
  }
  return count;
}

using WalkThreadsTest = testing_support::TracedToolTest;

TEST_F(WalkThreadsTest, AWalkRunsNoMoreThreadsThanItsJobs) {
  if (testing_support::kToolInstrumented) {
    GTEST_SKIP() << "a sanitizer starts threads of its own";
  }
  for (int folder = 0; folder < 10; ++folder) {
    for (int file = 0; file < 3; ++file) {
      File("tree/d" + std::to_string(folder) + "/" + std::to_string(file), "x");
      File("other/d" + std::to_string(folder) + "/" + std::to_string(file),
           "x");
    }
  }
  File("alone", "x");
  struct Case {
    int jobs;
    std::vector<std::string> operands;
    int started;  // threads the run starts; -1 for not counted
    int lines;
  };
  // With one operand the walk and the batch use every job; with two walks
  // one after the other, each its threads.
  const Case cases[] = {
      {1, {"tree"}, 0, 30},
      {2, {"tree"}, 1, 30},
      {5, {"tree"}, 4, 30},
      {6, {"tree"}, 5, 30},
      {8, {"tree"}, 7, 30},
      {15, {"tree"}, 14, 30},
      {8, {"tree", "alone", "other"}, -1, 61},
  };
  const std::string trace = (dir_ / "threads.trace").string();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-j" + std::to_string(c.jobs), "-r"};
    args.insert(args.end(), c.operands.begin(), c.operands.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const RunResult result =
        Traced({"-f", "-o", trace, "-e", "trace=clone,clone3,exit"}, args);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), c.lines);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    const ThreadCount threads = CountThreads(ReadFile(trace));
    EXPECT_LE(threads.most, c.jobs);
    if (c.started >= 0) EXPECT_EQ(threads.started, c.started);
  }
}

}  // namespace
}  // namespace quickfp
