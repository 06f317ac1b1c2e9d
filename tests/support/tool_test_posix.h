// The fixture of the end-to-end tests on POSIX: a directory of the test's own
// files, and the checks of the outcomes a run can have.
#ifndef QUICKFP_TESTS_TOOL_TEST_POSIX_H_
#define QUICKFP_TESTS_TOOL_TEST_POSIX_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "folder_test.h"
#include "spawn_posix.h"

namespace quickfp::testing_support {

/// Whether sanitizers run inside the tool, with system calls and warnings of
/// their own.
inline constexpr bool kToolInstrumented = QUICKFP_TOOL_INSTRUMENTED != 0;

/// Runs qfpsum with `args` as RunQuickfp runs a program: killed at the
/// deadline, through the wrapper unless `options` say otherwise.
inline RunResult RunQfpsum(const std::vector<std::string>& args,
                           RunOptions options = {}) {
  if (options.program.empty()) options.program = QfpsumPath();
  return RunQuickfp(args, options);
}

/// The words a shell runs `program` with: the wrapper's first, when one is
/// set.
inline std::string WrappedCommand(const std::string& program) {
  std::string command;
  for (const std::string& word : ToolWrapper()) command += word + " ";
  return command + program;
}

/// Which tools a shell script names by $QUICKFP and $QFPSUM.
enum class ShellTools {
  kBare,     ///< the tools themselves, never under the wrapper
  kWrapped,  ///< the tools through the wrapper, when one is set
};

/// A test with a fresh folder of its own for the files a run reads, and the
/// runs of the tools in it: the one way the end-to-end tests run them.
class ToolRunTest : public FolderTest {
 protected:
  /// Runs qfpsum with `args` in the test's folder, unless `options` name
  /// another; a relative RunOptions::stdout_file lies in the folder too.
  /// A run as another user (RunOptions::uid) runs QfpsumForOthers().
  RunResult Qfpsum(const std::vector<std::string>& args,
                   RunOptions options = {}) const {
    if (options.uid != static_cast<uid_t>(-1) && options.program.empty()) {
      options.program = QfpsumForOthers();
    }
    return RunQfpsum(args, InFolder(std::move(options)));
  }

  /// qfpsum copied into the test's folder (once), for runs as another user,
  /// to whom the build tree may be closed (a clone in a private folder).
  std::string QfpsumForOthers() const {
    const std::filesystem::path copy = dir_ / ".qfpsum";
    if (!std::filesystem::exists(copy)) {
      std::filesystem::copy_file(QfpsumPath(), copy);
    }
    return copy.string();
  }

  /// Runs `script` with a shell (/bin/sh unless `options` name another
  /// program) in the test's folder, unless `options` name another, $QUICKFP
  /// and $QFPSUM naming the tools as `tools` says; the shell itself never
  /// runs under the wrapper. A setting in RunOptions::env names its own.
  RunResult Shell(const std::string& script,
                  ShellTools tools = ShellTools::kBare,
                  RunOptions options = {}) const {
    if (options.program.empty()) options.program = "/bin/sh";
    options.wrapped = false;
    const bool wrapped = tools == ShellTools::kWrapped;
    const std::pair<std::string, std::string> named[] = {
        {"QUICKFP=", ToolPath()}, {"QFPSUM=", QfpsumPath()}};
    for (const auto& [name, tool] : named) {
      const std::string& prefix = name;
      if (std::none_of(
              options.env.begin(), options.env.end(),
              [&](const std::string& s) { return s.starts_with(prefix); })) {
        options.env.push_back(name + (wrapped ? WrappedCommand(tool) : tool));
      }
    }
    return RunQuickfp({"-c", script}, InFolder(std::move(options)));
  }

  /// Runs qfpsum with `args` under strace with `trace` (-qq added, and no
  /// leak check, which cannot work under ptrace), in the test's folder unless
  /// `options` name another; never under the wrapper.
  RunResult Traced(std::vector<std::string> trace,
                   const std::vector<std::string>& args,
                   RunOptions options = {}) const {
    options.program = "strace";
    options.wrapped = false;
    options.env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    trace.insert(trace.begin(), "-qq");
    trace.push_back(QfpsumPath());
    trace.insert(trace.end(), args.begin(), args.end());
    return RunQuickfp(trace, InFolder(std::move(options)));
  }

 private:
  // `options` with the test's folder as the working directory where they
  // name none, and a relative standard output file placed in it.
  RunOptions InFolder(RunOptions options) const {
    if (options.working_directory.empty()) options.working_directory = dir_;
    if (options.stdout_to == StdoutTo::kFile) {
      options.stdout_file = dir_ / options.stdout_file;
    }
    return options;
  }
};

/// A ToolRunTest whose File gives the path as text, as command lines take it.
class ToolTest : public ToolRunTest {
 protected:
  /// The path of FolderTest::File as text.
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
