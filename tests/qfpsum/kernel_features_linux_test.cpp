// qfpsum without each Linux feature it uses where the kernel has it: the
// same lines, status 0 and nothing on standard error, whichever is missing.
#include <gtest/gtest.h>

#include <cstdlib>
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
      {"close_range", "ENOSYS", "4"},            // one table of open files
      {"sched_getaffinity", "EPERM", ""},        // one job
  };
  for (const Missing& missing : cases) {
    SCOPED_TRACE(std::string(missing.call) + " " + missing.error);
    const RunResult result = Run(missing.call, missing.error, missing.jobs);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
}  // namespace quickfp
