// qfpsum's exit status.
#include "exit_status.h"

namespace quickfp {

int ExitStatus(const RunOutcome& outcome) {
  constexpr int kAllDone = 0;
  constexpr int kSomeFailed = 1;  // or, with --audit, something differs
  constexpr int kUsageOrTrouble = 2;
  if (outcome.end == RunEnd::kUsageError) return kUsageOrTrouble;
  const bool failed = outcome.end == RunEnd::kTrouble || !outcome.all_done;
  if (outcome.audit) {
    if (failed) return kUsageOrTrouble;
    return outcome.differs ? kSomeFailed : kAllDone;
  }
  return failed ? kSomeFailed : kAllDone;
}

}  // namespace quickfp
