// The check of one saved list, read line by line.
#include "check_list.h"

#include <quickfp/list_format.h>
#include <quickfp/record_reader.h>

#include <deque>
#include <optional>
#include <string>

#include "list_patience.h"
#include "path_rules.h"
#include "sum_messages.h"
#include "system_info.h"

namespace quickfp {

namespace {

// A line of a checked list on its way through the batch: a file to check;
// with a fault, a name that cannot be a path; or, with -w, an improper line
// to warn of. As in md5sum, the name "-" is standard input.
struct CheckEntry {
  SumLine line;
  std::string fault;              // why the name cannot be a path, or ""
  bool cut = false;               // the name is longer than the line held
  std::size_t improper_line = 0;  // the number of an improper line, or 0
  bool standard_input = false;    // the name is "-": standard input is read
};

}  // namespace

bool CheckList(Run& run, NativeStringView list) {
  std::optional<ListInput> stream = OpenList(list);
  if (!stream) return false;
  const SumOptions& options = run.options;
  const bool list_is_input = EqualsAscii(list, "-");
  RecordReader reader(ReadsOf(*stream), options.zero ? '\0' : '\n',
                      MaxCheckLine());
  ListPatience patience(*stream);
  SavedLines lines(reader, run.escape, options.zero,
                   [&] { return patience.MayRead(reader); });
  std::deque<CheckEntry> expected;  // the lines in flight, oldest first
  CheckCounts counts;
  bool read_failed = false;
  const bool quiet = options.quiet || options.status_only;
  const auto say = [&](const CheckEntry& entry, CheckVerdict verdict) {
    verdict.name = entry.line.name;
    verdict.escaped = entry.line.escaped;
    verdict.cut = entry.cut;
    verdict.listed_fingerprint = entry.line.fingerprint;
    verdict.listed_size = entry.line.size;
    run.sink.Write(verdict);
  };
  // The lines in flight are done and written whenever the list keeps the
  // run waiting.
  const auto next = [&](PathText& path) {
    SavedLine saved;
    int error = 0;
    while (lines.Next(saved, error)) {
      std::optional<SumLine>& line = saved.parsed;
      const bool names_input = line && line->name == "-";
      // Standard input cannot be both the list and a file it names: md5sum
      // takes such a line as improper.
      if (names_input && list_is_input) line.reset();
      CheckEntry entry;
      if (line) {
        ++counts.lines;
        AssignTextOfBytes(path, line->name);
        entry = {std::move(*line), NameFault(path, saved.cut), saved.cut};
        entry.standard_input = names_input;
      } else {
        ++counts.improper;
        if (!options.warn) continue;
        entry.improper_line = saved.number;
      }
      // A line with no file to check holds its place in the batch as
      // the empty path, which fails to open at once: its report comes
      // in its turn, and the lines in flight stay within the batch's.
      if (!entry.fault.empty() || entry.improper_line != 0 ||
          entry.standard_input) {
        path.clear();
      }
      run.progress.NameGiven();
      expected.push_back(std::move(entry));
      return true;
    }
    if (error != 0) {
      read_failed = true;
      Warn(ShownList(list) + ": " + SystemErrorText(error));
    }
    return false;
  };
  const auto done = [&](const PathText& path, const FileResult& batch_result) {
    CheckEntry entry = std::move(expected.front());
    expected.pop_front();
    run.progress.FileDone();
    // Standard input is read here, in its line's turn.
    FileResult input_result;
    const FileResult& result = entry.standard_input
                                   ? (input_result = FingerprintStandardInput())
                                   : batch_result;
    if (entry.improper_line != 0) {
      Warn(ShownList(list) + ": " + std::to_string(entry.improper_line) +
           ": improperly formatted fingerprint line");
    } else if (!entry.fault.empty()) {
      ++counts.unreadable;
      Warn(ShownListName(entry.line.name, entry.cut) + ": " + entry.fault);
      say(entry, {.outcome = CheckOutcome::kFailed, .error = entry.fault});
    } else if (result.status != FileStatus::kOk) {
      const bool missing = result.status == FileStatus::kOpenFailed &&
                           IsMissingFile(result.error);
      if (options.ignore_missing && missing) return;
      ++counts.unreadable;
      const std::string why = FailureText(result);
      WarnName(entry.standard_input ? ToNative("-") : path, why);
      say(entry,
          {.outcome = missing ? CheckOutcome::kMissing : CheckOutcome::kFailed,
           .error = why,
           .code = result.error});
    } else {
      const bool same = result.fingerprint == entry.line.fingerprint &&
                        result.size == entry.line.size;
      if (same) {
        ++counts.matched;
      } else {
        ++counts.mismatched;
      }
      if (same && quiet) return;
      say(entry, {.outcome = same ? CheckOutcome::kOk : CheckOutcome::kChanged,
                  .fingerprint = result.fingerprint,
                  .size = result.size});
    }
  };
  do {
    FingerprintBatch(next, done,
                     BatchOptions{.jobs = run.jobs, .leave_to_exit = true});
    run.out.Flush();
  } while (patience.TakePause());
  // A list not read to its end has no summary, as in md5sum: its one
  // message is the read's failure.
  if (read_failed) return false;
  return !CheckFailed(run, list, counts);
}

}  // namespace quickfp
