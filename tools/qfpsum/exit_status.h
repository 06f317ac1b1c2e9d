// qfpsum's exit status, decided here and nowhere else.
#ifndef QUICKFP_EXIT_STATUS_H_
#define QUICKFP_EXIT_STATUS_H_

namespace quickfp {

/// How a run of qfpsum ended.
enum class RunEnd {
  kDone,        ///< it ran to its end
  kUsageError,  ///< a command line it does not take
  kTrouble,     ///< ended early: memory, a thread, a write, a saved list
};

/// What the status is decided from.
struct RunOutcome {
  RunEnd end = RunEnd::kDone;
  bool audit = false;    ///< --audit, whose 1 says that something differs
  bool all_done = true;  ///< every name fingerprinted, matched, read
  bool differs = false;  ///< an audit found a difference
};

/// The exit status: 2 for a command line not taken; with --audit 2 after
/// trouble or a failure, else 1 when something differs, else 0; without,
/// 1 after trouble or a failure, else 0.
int ExitStatus(const RunOutcome& outcome);

}  // namespace quickfp

#endif  // QUICKFP_EXIT_STATUS_H_
