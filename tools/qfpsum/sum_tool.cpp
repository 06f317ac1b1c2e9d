// qfpsum's run: its command line read, the mode it asks for run, the exit
// status of how that ended, and the last words of a run cut short.
#include "sum_tool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "audit_mode.h"
#include "check_mode.h"
#include "exit_status.h"
#include "fingerprint_names.h"
#include "help_text.h"
#include "host_process.h"
#include "operand_wildcards.h"
#include "option_conflicts.h"
#include "print_mode.h"
#include "run_context.h"
#include "standard_streams.h"
#include "stop_signals.h"
#include "sum_messages.h"
#include "sum_options.h"
#include "sum_output.h"
#include "system_info.h"
#include "working_directory.h"

namespace quickfp {

namespace {

// Readies what the options ask for beyond the plain run: the patterns, the
// files never listed, the audit's saved list (read whole now). False, after
// a message, when that list cannot be read.
bool StartFeatures(Run& run) {
  const SumOptions& options = run.options;
  for (const NativeString& pattern : options.excludes) {
    // The pattern's escape is the platform's, not the output's: -z changes
    // how lines end, never what a pattern means.
    run.excluded.Add(OutputBytes(pattern), NamesNeedEscapes());
  }
  if (!options.check) run.own_files.AddStandardOutput();
  run.rules = {&run.excluded, &run.own_files, options.follow,
               options.one_file_system};
  if (options.files_from && run.progress.active()) {
    run.progress.SetTotal(CountListed(run));
  }
  return !options.audit || StartAudit(run);
}

// The bytes `name` as a message quotes them: as ShownName shows them, in
// quotes where that needs none.
std::string AlwaysQuoted(const std::string& name) {
  std::string shown = ShownName(name);
  if (shown == name) shown = "'" + name + "'";
  return shown;
}

// Notes each --exclude pattern that left nothing out, most often one
// spelled with the operand's own name; the status stays as it is.
void NoteUnmatchedPatterns(const ExcludePatterns& excluded) {
  for (const std::string& pattern : excluded.Unmatched()) {
    Warn(ExcludePatterns::UnmatchedNote(pattern));
  }
}

// Runs qfpsum on its arguments; may throw OutputFailure, std::bad_alloc and
// std::system_error (a thread that could not start).
RunOutcome RunSum(int argc, char** argv, SumOutput& out) {
  const ProgramArguments arguments(argc, argv);
  std::vector<NativeStringView> args;
  for (std::size_t i = 1; i < arguments.Count(); ++i) {
    args.push_back(arguments.At(i));
  }
  // As getopt_long: with POSIXLY_CORRECT set, even empty, the options end
  // at the first operand.
  const ParsedOptions parsed =
      ParseSumOptions(args, std::getenv("POSIXLY_CORRECT") != nullptr);
  if (!parsed.error.empty()) {
    WarnUsage(parsed.error);
    return {.end = RunEnd::kUsageError};
  }
  const SumOptions& options = parsed.options;
  if (options.help || options.version) {
    out.WriteText(PlatformLines(options.help ? HelpText() : VersionText()));
    return {};
  }
  if (const std::string conflict = Conflict(options); !conflict.empty()) {
    WarnUsage(conflict);
    return {.end = RunEnd::kUsageError};
  }
  // As tar, make and git: every name of the run, operands, lists and the
  // saved list alike, is taken from where -C leads, each -C from the last.
  for (const NativeString& directory : options.directories) {
    if (const int error = ChangeDirectory(directory); error != 0) {
      Warn("cannot change to " + AlwaysQuoted(OutputBytes(directory)) + ": " +
           SystemErrorText(error));
      return {.end = RunEnd::kUsageError};
    }
  }
  RunOutcome outcome{.audit = options.audit.has_value()};
  out.Start(StandardOutputSink().Kind() == OutputKind::kConsole,
            options.zero && !options.json ? '\0' : '\n');
  const unsigned jobs = options.jobs != 0 ? options.jobs : AvailableCpus();
  Run run(options, jobs, out);
  SumOptions expanded = options;
  expanded.files = ExpandOperands(
      options.files,
      [&outcome](NativeStringView operand, std::error_code error) {
        outcome.all_done = false;
        WarnName(operand, error.message());
      });
  if (!options.files.empty() && expanded.files.empty()) return outcome;
  run.options = std::move(expanded);
  run.bare_walk = options.recursive && options.files.empty() &&
                  !options.files_from && !options.check;
  const ShownProgress shown(run.progress);
  if (!StartFeatures(run)) {
    outcome.end = RunEnd::kTrouble;
    return outcome;
  }
  bool all_done = true;
  if (options.check) {
    all_done = CheckAll(run);
  } else if (run.audit) {
    all_done = AuditAll(run);
  } else {
    all_done = PrintAll(run);
  }
  outcome.all_done = outcome.all_done && all_done;
  run.progress.Finish();
  NoteUnmatchedPatterns(run.excluded);
  out.Flush();
  if (run.audit && !FinishAudit(run, outcome.all_done, outcome.differs)) {
    outcome.end = RunEnd::kTrouble;
  }
  return outcome;
}

// "qfpsum: TEXT: REASON" and a newline, without allocating: for the ends of a
// run in which memory may have run out.
void LastWords(SumOutput& out, std::string_view text,
               std::string_view reason = {}) noexcept {
  std::array<char, 160> line{};
  std::size_t length = 0;
  for (const std::string_view part :
       {std::string_view("qfpsum: "), text,
        reason.empty() ? std::string_view() : std::string_view(": "), reason,
        std::string_view("\n")}) {
    const std::size_t room = line.size() - 1 - length;  // the newline stays
    const std::size_t taken = std::min(part.size(), room);
    std::copy_n(part.data(), taken, line.data() + length);
    length += taken;
  }
  if (line[length - 1] != '\n') line[length++] = '\n';
  out.LastWords(std::string_view(line.data(), length));
}

// LastWords with the text `reason()` makes, or without it if memory has run
// out.
template <typename Reason>
void Explain(SumOutput& out, std::string_view text, Reason reason) noexcept {
  try {
    const std::string why = reason();
    LastWords(out, text, why);
  } catch (...) {
    LastWords(out, text);
  }
}

// Whether the command line asks for an audit (--audit or a prefix of it
// that no other option has), seen before anything is allocated: trouble
// from the first allocation on ends with the audit's status.
bool AsksForAudit(int argc, char** argv) noexcept {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.starts_with("--au")) return true;
  }
  return false;
}

}  // namespace

int SumMain(int argc, char** argv) noexcept {
  CatchStopSignals();
  const RunOutcome trouble{.end = RunEnd::kTrouble,
                           .audit = AsksForAudit(argc, argv)};
  SumOutput out;
  output_shown = &out;
  try {
    return ExitStatus(RunSum(argc, argv, out));
  } catch (const OutputFailure& failure) {
    Explain(out, "write error", [&] { return SystemErrorText(failure.error); });
  } catch (const std::bad_alloc&) {
    LastWords(out, "memory exhausted");
  } catch (const std::system_error& failure) {
    Explain(out, "cannot create thread",
            [&] { return failure.code().message(); });
  } catch (const std::exception& failure) {
    LastWords(out, failure.what());
  } catch (...) {
    LastWords(out, "unexpected failure");
  }
  return ExitStatus(trouble);
}

}  // namespace quickfp
