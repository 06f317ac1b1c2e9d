// qfpsum's exit status, from how a run ended.
#include "exit_status.h"

#include <gtest/gtest.h>

namespace quickfp {
namespace {

TEST(ExitStatus, FollowsTheRunsEnd) {
  struct Case {
    RunOutcome outcome;
    int status;
  };
  using enum RunEnd;
  const Case cases[] = {
      {{.end = kDone}, 0},
      {{.end = kDone, .all_done = false}, 1},
      {{.end = kTrouble}, 1},
      {{.end = kUsageError}, 2},
      {{.end = kUsageError, .audit = true}, 2},
      // An audit's 1 says that something differs; trouble is 2.
      {{.end = kDone, .audit = true}, 0},
      {{.end = kDone, .audit = true, .differs = true}, 1},
      {{.end = kDone, .audit = true, .all_done = false}, 2},
      {{.end = kDone, .audit = true, .all_done = false, .differs = true}, 2},
      {{.end = kTrouble, .audit = true}, 2},
      // Without --audit nothing differs but files.
      {{.end = kDone, .differs = true}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExitStatus(c.outcome), c.status)
        << static_cast<int>(c.outcome.end) << c.outcome.audit
        << c.outcome.all_done << c.outcome.differs;
  }
}

}  // namespace
}  // namespace quickfp
