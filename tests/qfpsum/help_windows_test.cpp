// qfpsum.exe's help and version are Windows text: every line ends in CR LF.
#include <gtest/gtest.h>

#include <string>

#include "spawn_windows.h"
#include "tool_test_windows.h"

namespace quickfp {
namespace {

using testing_support::RunResult;

// Runs the tool once per option and checks the captured text byte by byte, so that each LF has a
// CR right before it and the output ends in that pair.
TEST(QfpsumWindowsText, TheHelpAndTheVersionEndEachLineInCrLf) {
  for (const wchar_t* option : {L"--help", L"--version"}) {
    const RunResult result = testing_support::RunQfpsum(option);
    SCOPED_TRACE(std::string(result.out));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    ASSERT_GE(result.out.size(), 2u);
    EXPECT_EQ(result.out.substr(result.out.size() - 2), "\r\n");
    for (std::size_t at = result.out.find('\n'); at != std::string::npos;
         at = result.out.find('\n', at + 1)) {
      ASSERT_GT(at, 0u);
      EXPECT_EQ(result.out[at - 1], '\r') << "a lone LF at " << at;
    }
    // A CR written twice, as "\r\r\n", would pass the loop above, since the byte before its LF is
    // still a CR.
    EXPECT_EQ(result.out.find("\r\r"), std::string::npos);
  }
}

}  // namespace
}  // namespace quickfp
