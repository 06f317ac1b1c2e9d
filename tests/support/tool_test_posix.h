// The fixture of the end-to-end tests on POSIX: a directory of the test's own
// files, and the checks of the outcomes a run can have.
#ifndef QUICKFP_TESTS_TOOL_TEST_POSIX_H_
#define QUICKFP_TESTS_TOOL_TEST_POSIX_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "folder_test.h"
#include "spawn_posix.h"

namespace quickfp::testing_support {

/// Whether sanitizers run inside the tool, with system calls and warnings of
/// their own.
inline constexpr bool kToolInstrumented = QUICKFP_TOOL_INSTRUMENTED != 0;

/// A test with a fresh folder of its own for the files a run reads.
class ToolTest : public FolderTest {
 protected:
  /// The path of FolderTest::File as text, as command lines take it.
  std::string File(const std::string& name, const std::string& bytes) const {
    return FolderTest::File(name, bytes).string();
  }
};

/// A test that runs the tool under strace: skipped where the tool runs under
/// a wrapper, or where there is no strace.
class TracedToolTest : public ToolTest {
 protected:
  void SetUp() override {
    if (!ToolWrapper().empty()) GTEST_SKIP() << "the tool runs under a wrapper";
    if (std::system("command -v strace >/dev/null") != 0) {
      GTEST_SKIP() << "no strace";
    }
    ToolTest::SetUp();
  }
};

/// How many runs a repeated case makes: fewer when each run of the tool goes
/// through a slow wrapper such as valgrind.
inline int Runs(int native, int wrapped) {
  return ToolWrapper().empty() ? native : wrapped;
}

/// The two lines of a report.
inline std::string Report(const std::string& fingerprint,
                          const std::string& size) {
  return fingerprint + "\r\n" + size + "\r\n";
}

/// Expects a run that wrote nothing and ended with status 0.
inline void ExpectSilent(const RunResult& result) {
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

/// Expects the failure report for `class_name` and `message` (a pattern), the
/// offset left open, naming the module `module`, and status 1.
inline void ExpectFailure(const RunResult& result,
                          const std::string& class_name,
                          const std::string& message,
                          const std::string& module = "quickfp") {
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(std::regex_match(
      result.err,
      std::regex("Exception " + class_name + " in module " + module +
                 " at [0-9A-F]{16}\\.\r\n" + message + "\r\n\r\n")))
      << result.err;
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_TOOL_TEST_POSIX_H_
