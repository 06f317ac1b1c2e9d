// The end-to-end cases of qfpsum that every platform's suite runs alike: the
// command lines it refuses, and those that only print a text.
#ifndef QUICKFP_TESTS_QFPSUM_E2E_CASES_H_
#define QUICKFP_TESTS_QFPSUM_E2E_CASES_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quickfp::testing_support {

/// What follows every refusal of a command line.
inline constexpr char kTryHelp[] =
    "Try 'qfpsum --help' for more information.\n";

/// A command line (ASCII words, argument 0 excluded) and what qfpsum does.
struct CommandLineCase {
  std::vector<std::string> args;
  std::string out_start;  ///< how standard output starts; all of it if err
  std::string err;        ///< all of standard error
  int status;
};

/// The command lines qfpsum refuses with status 2, and those that print its
/// help or its version.
inline std::vector<CommandLineCase> CommandLineCases() {
  const auto refused = [](std::vector<std::string> args,
                          const std::string& fault) {
    return CommandLineCase{std::move(args), "",
                           "qfpsum: " + fault + "\n" + kTryHelp, 2};
  };
  return {
      refused({"--frobnicate"}, "unrecognized option '--frobnicate'"),
      refused({"-y", "a"}, "invalid option -- 'y'"),
      refused({"-j", "none"}, "invalid number of jobs: 'none'"),
      refused({"--status", "a"},
              "the --status option is meaningful only when verifying "
              "fingerprints"),
      refused({"--quiet", "a"},
              "the --quiet option is meaningful only when verifying "
              "fingerprints"),
      refused({"-c", "-r", "a"},
              "--files-from and --recursive cannot be used with --check"),
      refused({"-0", "a"},
              "the --null option is meaningful only with --files-from"),
      refused({"--files-from=l", "a"},
              "file operands cannot be combined with --files-from"),
      refused({"--st", "-c", "a"},
              "option '--st' is ambiguous; possibilities: '--status' "
              "'--strict'"),
      refused({"-w", "a"},
              "the --warn option is meaningful only when verifying "
              "fingerprints"),
      {{"--help"}, "Usage: qfpsum [OPTION]... [FILE]...", "", 0},
      {{"--version"}, "qfpsum (quickfp) ", "", 0},
  };
}

/// Expects what a run of `c` wrote and how it ended.
inline void ExpectOutcome(const CommandLineCase& c, const std::string& out,
                          const std::string& err, int status) {
  if (c.err.empty()) {
    EXPECT_TRUE(out.starts_with(c.out_start)) << out;
  } else {
    EXPECT_EQ(out, c.out_start);
  }
  EXPECT_EQ(err, c.err);
  EXPECT_EQ(status, c.status);
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_QFPSUM_E2E_CASES_H_
