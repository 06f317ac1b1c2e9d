// qfpsum's exit status.
#include "exit_status.h"

namespace quickfp {

namespace {

constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;  // or, with --audit, something differs
constexpr int kUsageOrTrouble = 2;

}  // namespace

int ExitStatus(const RunOutcome& outcome) {
  if (outcome.end == RunEnd::kUsageError) return kUsageOrTrouble;
  const bool failed = outcome.end == RunEnd::kTrouble || !outcome.all_done;
  if (outcome.audit) {
    if (failed) return kUsageOrTrouble;
    return outcome.differs ? kSomeFailed : kAllDone;
  }
  return failed ? kSomeFailed : kAllDone;
}

}  // namespace quickfp
