// End to end on POSIX: qfpsum's figures for files of every size and for
// files whose size lies (procfs, sysfs) exactly as quickfp -md5 gives them,
// from a list and from a walk, at one job and at many; names that are no
// file to read (a FIFO with a writer, a device, a folder, a socket) never
// hold the run; a file the user may not read, or that is not there, fails
// alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel_files_posix.h"
#include "spawn_posix.h"
#include "sum_lines.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

namespace fs = std::filesystem;
using testing_support::kTimedOut;
using testing_support::RunOptions;
using testing_support::RunQuickfp;
using testing_support::RunResult;
using testing_support::SysfsAttribute;

using testing_support::kNobody;

// What quickfp -md5 prints for `path`: its two lines on one, as qfpsum
// prints them before the name; empty when quickfp fails.
std::string QuickfpFigures(const fs::path& path) {
  const RunResult result = RunQuickfp({"-md5", path});
  return result.status == 0 ? testing_support::FiguresOfReport(result.out) : "";
}

class QfpsumFilesTest : public testing_support::ToolRunTest {
 protected:
  // A list of `names`, one a line.
  std::string List(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return File("list", text).string();
  }

  // The expected output for `names` in order: quickfp's figures for each it
  // fingerprints, and for each it cannot read the message `failure`.
  static void Expect(const std::vector<std::string>& names,
                     const std::string& failure, std::string& out,
                     std::string& err) {
    for (const std::string& name : names) {
      const std::string figures = QuickfpFigures(name);
      if (figures.empty()) {
        err.append("qfpsum: ").append(name).append(": ").append(failure);
        err += '\n';
      } else {
        out.append(figures).append("  ").append(name) += '\n';
      }
    }
  }
};

TEST_F(QfpsumFilesTest, GivesQuickfpsFiguresForEverySizeAndForSizesThatLie) {
  // About a page, about the window, past it, and past 2 GiB (sparse).
  const std::size_t sizes[] = {0,     1,     4095,  4096,   32764,
                               32765, 32766, 40000, 1 << 20};
  std::vector<std::string> tree;
  for (const std::size_t size : sizes) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<char>(i * 7 + i / 4096);
    }
    char name[32];
    std::snprintf(name, sizeof name, "tree/%08zu", size);
    tree.push_back(File(name, bytes).string());
  }
  const fs::path huge = File("tree/huge", "the start of a large file");
  fs::resize_file(huge, (std::uintmax_t{2} << 30) + 3);
  tree.push_back(huge.string());
  std::vector<std::string> listed = tree;
  // procfs says 0 and has text; sysfs says a page and has less.
  for (const char* proc : {"/proc/sys/kernel/ostype", "/proc/version"}) {
    if (::access(proc, R_OK) == 0) listed.emplace_back(proc);
  }
  const std::string attribute = SysfsAttribute();
  if (!attribute.empty()) listed.push_back(attribute);
  std::string tree_out;
  std::string tree_err;
  Expect(tree, "", tree_out, tree_err);
  ASSERT_EQ(tree_err, "");
  std::string list_out;
  std::string list_err;
  Expect(listed, "File shorter than its size", list_out, list_err);
  const std::string list = List(listed);
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult walked = Qfpsum({"-j", jobs, "-r", (dir_ / "tree")});
    EXPECT_EQ(walked.out, tree_out);
    EXPECT_EQ(walked.err, "");
    EXPECT_EQ(walked.status, 0);
    const RunResult from_list = Qfpsum({"-j", jobs, "--files-from=" + list});
    EXPECT_EQ(from_list.out, list_out);
    EXPECT_EQ(from_list.err, list_err);
    EXPECT_EQ(from_list.status, list_err.empty() ? 0 : 1);
  }
}

TEST_F(QfpsumFilesTest, NamesOfNoFileToReadNeverHoldTheRun) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A writer that never writes: a read of the FIFO would wait for ever.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string socket_path = (dir_ / "socket").string();
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address),
            0);
  const std::string folder = (dir_ / "folder").string();
  fs::create_directory(folder);
  const std::string file = File("file", "read after them all").string();
  const std::string list = List({fifo, "/dev/null", folder, socket_path, file});
  const std::string expected = QuickfpFigures(fifo) + "  " + fifo + "\n" +
                               QuickfpFigures("/dev/null") + "  /dev/null\n" +
                               QuickfpFigures(file) + "  " + file + "\n";
  const std::string failures = "qfpsum: " + folder + ": Is a directory\n" +
                               "qfpsum: " + socket_path +
                               ": No such device or address\n";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    RunOptions options;
    options.deadline = std::chrono::seconds(20);
    const RunResult result =
        Qfpsum({"-j", jobs, "--files-from=" + list}, options);
    EXPECT_NE(result.status, kTimedOut) << "the run was held";
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, failures);
    EXPECT_EQ(result.status, 1);
  }
  ::close(listener);
  ::close(writer);
}

TEST_F(QfpsumFilesTest, AFileThatCannotBeOpenedFailsAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const std::string first = File("tree/a", "readable").string();
  const std::string locked = File("tree/b", "mode 000").string();
  fs::permissions(locked, fs::perms::none);
  const std::string last = File("tree/c", std::string(40000, 'c')).string();
  const std::string missing = (dir_ / "tree/missing").string();
  const std::string list = List({first, locked, missing, last});
  const std::string lines = QuickfpFigures(first) + "  " + first + "\n" +
                            QuickfpFigures(last) + "  " + last + "\n";
  const std::string denied = "qfpsum: " + locked + ": Permission denied\n";
  RunOptions as_nobody;
  as_nobody.uid = kNobody;
  as_nobody.program = dir_ / "qfpsum";
  fs::copy_file(QFPSUM_TOOL, as_nobody.program);
  const std::string list_failures =
      denied + "qfpsum: " + missing + ": No such file or directory\n";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const RunResult walked =
        Qfpsum({"-j", jobs, "-r", dir_ / "tree"}, as_nobody);
    EXPECT_EQ(walked.out, lines);
    EXPECT_EQ(walked.err, denied);
    EXPECT_EQ(walked.status, 1);
    const RunResult from_list =
        Qfpsum({"-j", jobs, "--files-from=" + list}, as_nobody);
    EXPECT_EQ(from_list.out, lines);
    EXPECT_EQ(from_list.err, list_failures);
    EXPECT_EQ(from_list.status, 1);
  }
}

}  // namespace
}  // namespace quickfp
