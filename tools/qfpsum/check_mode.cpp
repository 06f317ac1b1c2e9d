// qfpsum's check: the files of saved lists checked against them.
#include "check_mode.h"

#include <quickfp/list_format.h>

#include <cstdint>
#include <vector>

#include "check_list.h"
#include "sum_messages.h"

namespace quickfp {

namespace {

// The files the checks of `lists` will do, counted ahead: neither comments
// nor blank lines, nor improper lines unless -w warns of them in turn.
std::uint64_t CountChecked(const Run& run,
                           const std::vector<NativeString>& lists) {
  const SumOptions& options = run.options;
  // Counts the lines that get an entry in CheckList's batch, so the two must agree on which lines
  // those are, or the total and the files done drift apart.
  return CountAhead(lists, LineEnd(run), MaxCheckLine(),
                    [&](std::string_view text, bool cut) {
                      // The last byte held of a cut line is not its end, so a CR there stays.
                      if (!options.zero && !cut && text.ends_with('\r')) {
                        text.remove_suffix(1);
                      }
                      if (IsSkippedLine(text)) return false;
                      return options.warn ||
                             ParseSumLine(text, run.escape, cut).has_value();
                    });
}

}  // namespace

bool CheckFailed(const Run& run, NativeStringView list,
                 const CheckCounts& counts) {
  const SumOptions& options = run.options;
  // A name that cannot be a path still counts among these lines. The warning is written even under
  // status_only.
  if (counts.lines == 0) {
    Warn(ShownList(list) + ": no properly formatted fingerprint lines found");
    return true;
  }
  // Files missing under ignore_missing are in no count: three lines, all of missing files, leave
  // unreadable and mismatched at 0, and only matched being 0 fails the check.
  const bool unverified = options.ignore_missing && counts.matched == 0;
  if (!options.status_only) {
    WarnCount(counts.improper, "line", "lines", " is improperly formatted",
              " are improperly formatted");
    WarnCount(counts.unreadable, "listed file", "listed files",
              " could not be read", " could not be read");
    WarnCount(counts.mismatched, "computed fingerprint",
              "computed fingerprints", " did NOT match", " did NOT match");
    if (unverified) Warn(ShownList(list) + ": no file was verified");
  }
  return counts.unreadable != 0 || counts.mismatched != 0 || unverified ||
         (options.strict && counts.improper != 0);
}

bool CheckAll(Run& run) {
  std::vector<NativeString> lists = run.options.files;
  if (lists.empty()) lists.push_back(ToNative("-"));
  if (run.progress.active()) run.progress.SetTotal(CountChecked(run, lists));
  bool all_matched = true;
  for (const NativeString& list : lists) {
    // CheckList stands first, so a failed list does not keep the later ones from being checked.
    all_matched = CheckList(run, list) && all_matched;
  }
  return all_matched;
}

}  // namespace quickfp
