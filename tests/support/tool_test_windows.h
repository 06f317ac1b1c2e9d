// The fixture of the end-to-end tests on Windows: a folder of the test's own
// and the runs of the tools in it.
#ifndef QUICKFP_TESTS_TOOL_TEST_WINDOWS_H_
#define QUICKFP_TESTS_TOOL_TEST_WINDOWS_H_

#include <string>

#include "folder_test_windows.h"
#include "spawn_windows.h"

namespace quickfp::testing_support {

/// Runs qfpsum.exe with the raw arguments `args` after its name, as
/// RunCommandLine runs a program: killed at the deadline.
inline RunResult RunQfpsum(const std::wstring& args, RunOptions options = {}) {
  options.program = L"qfpsum.exe";
  return RunCommandLine(L"qfpsum " + args, options);
}

/// A test with a fresh folder of its own, and the runs of the tools in it:
/// the one way the end-to-end tests run them.
class WindowsToolTest : public WindowsFolderTest {
 protected:
  /// Runs qfpsum.exe with the raw arguments `args` in the test's folder,
  /// unless `options` name another.
  RunResult Qfpsum(const std::wstring& args, RunOptions options = {}) const {
    if (options.working_directory.empty()) options.working_directory = dir_;
    return RunQfpsum(args, options);
  }
};

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_TOOL_TEST_WINDOWS_H_
