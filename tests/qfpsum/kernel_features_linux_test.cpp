// qfpsum without each Linux feature it uses where the kernel has it: the
// same lines, status 0 and nothing on standard error, whichever is missing;
// and a cold run that asks the page cache at once for few of its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

using testing_support::RunResult;

class KernelFeaturesTest : public testing_support::ToolRunTest {
 protected:
  void SetUp() override {
    if (!testing_support::ToolWrapper().empty()) {
      GTEST_SKIP() << "the tool runs under a wrapper";
    }
    if (QUICKFP_TOOL_INSTRUMENTED != 0) {
      GTEST_SKIP() << "the sanitizers do not work under strace";
    }
    if (std::system("command -v strace >/dev/null") != 0) {
      GTEST_SKIP() << "no strace";
    }
    ToolRunTest::SetUp();
    for (int i = 0; i < 60; ++i) {
      File("tree/" + std::to_string(i % 4) + "/" + std::to_string(i),
           std::string(static_cast<std::size_t>(i) * 997 % 40000, char(i)));
    }
  }

  // qfpsum over the tree in `jobs` threads, each call of `call` failing
  // with `error` (none for a plain run).
  RunResult Run(const std::string& call, const std::string& error,
                const std::string& jobs) {
    std::vector<std::string> args = {"-r", (dir_ / "tree").string()};
    if (!jobs.empty()) args.insert(args.begin(), {"-j", jobs});
    if (call.empty()) return Qfpsum(args);
    return Traced(
        {"-f", "-o", "/dev/null", "-e", "inject=" + call + ":error=" + error},
        args);
  }
};

TEST_F(KernelFeaturesTest, EachMissingFeatureLeavesTheLinesAsTheyAre) {
  const RunResult plain = Run("", "", "4");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_NE(plain.out, "");
  struct Missing {
    const char* call;
    const char* error;
    const char* jobs;  // "" for the default, one a CPU
  };
  const Missing cases[] = {
      {"io_uring_setup", "ENOSYS", "4"},         // no io_uring, or seccomp
      {"io_uring_register", "EINVAL", "4"},      // no probe of its reads
      {"io_uring_enter", "EAGAIN:when=1", "4"},  // a submission refused
      {"preadv2", "EOPNOTSUPP", "4"},            // no RWF_NOWAIT
      {"preadv2", "EAGAIN", "4"},  // the page cache never serves one at once
      {"close_range", "ENOSYS", "4"},      // one table of open files
      {"sched_getaffinity", "EPERM", ""},  // one job
  };
  for (const Missing& missing : cases) {
    SCOPED_TRACE(std::string(missing.call) + " " + missing.error);
    const RunResult result = Run(missing.call, missing.error, missing.jobs);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// Puts the file at `path` out of the page cache; false where the cache
// still holds its pages after (tmpfs keeps every page).
bool Dropped(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                     MAP_SHARED, fd, 0);
  bool dropped = false;
  if (map != MAP_FAILED) {
    unsigned char first = 1;
    dropped = ::mincore(map, 1, &first) == 0 && (first & 1) == 0;
    ::munmap(map, static_cast<std::size_t>(size));
  }
  ::close(fd);
  return dropped;
}

TEST_F(KernelFeaturesTest, AColdRunAsksThePageCacheAtOnceForFewFiles) {
  // A window of more than a page is read at once while the page cache
  // serves the reads; the first that it cannot serve sends the reads after
  // it to the ring, with no failed call for each of 64 cold files.
  constexpr int files = 64;
  for (int i = 0; i < files; ++i) {
    File("cold/" + std::to_string(i), std::string(40000, char('a' + i % 26)));
  }
  const RunResult warm = Qfpsum({"-j", "1", "-r", (dir_ / "cold").string()});
  ASSERT_EQ(warm.status, 0) << warm.err;
  for (int i = 0; i < files; ++i) {
    if (!Dropped(dir_ / "cold" / std::to_string(i))) {
      GTEST_SKIP() << "the page cache keeps these files";
    }
  }
  const RunResult cold =
      Traced({"-f", "-o", (dir_ / "calls").string(), "-e", "trace=preadv2"},
             {"-j", "1", "-r", (dir_ / "cold").string()});
  EXPECT_EQ(cold.out, warm.out);
  EXPECT_EQ(cold.status, 0) << cold.err;
  std::ifstream calls(dir_ / "calls");
  int waited = 0;
  for (std::string line; std::getline(calls, line);) {
    waited += line.find("EAGAIN") != std::string::npos;
  }
  EXPECT_LT(waited, files / 4);
}

}  // namespace
}  // namespace quickfp
