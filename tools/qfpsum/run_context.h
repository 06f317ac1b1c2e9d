// What the modes of a qfpsum run share: its options, its sink, its
// progress line, its rules of what is left out.
#ifndef QUICKFP_RUN_CONTEXT_H_
#define QUICKFP_RUN_CONTEXT_H_

#include <quickfp/batch.h>
#include <quickfp/exclude_patterns.h>
#include <quickfp/own_files.h>
#include <quickfp/record_reader.h>
#include <quickfp/walk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit_run.h"
#include "list_input.h"
#include "name_bytes.h"
#include "progress_meter.h"
#include "record_sink.h"
#include "sum_options.h"
#include "sum_output.h"

namespace quickfp {

/// One run of qfpsum, which its mode (print, check or audit) works on.
struct Run {
  Run(const SumOptions& asked, unsigned threads, SumOutput& output)
      : options(asked),
        jobs(threads),
        out(output),
        escape(NamesNeedEscapes() && !asked.zero),
        sink(output, LineStyle{escape, asked.zero ? '\0' : '\n', asked.json},
             asked.status_only),
        progress(asked.progress) {}

  SumOptions options;
  unsigned jobs;  ///< the threads of a batch, resolved from -j
  SumOutput& out;
  bool escape;             ///< names are escaped: not with -z, nor on Windows
  RecordSink sink;         ///< where every record of the run is written
  std::string name_bytes;  ///< a line's name, kept so that it is not made anew
  ProgressMeter progress;
  std::optional<AuditRun> audit;  ///< with --audit
  ExcludePatterns excluded;       ///< --exclude
  OwnFiles own_files;             ///< never listed
  WalkRules rules;                ///< of each walk
  bool bare_walk = false;         ///< -r without operands: "." is walked
};

/// The name `name` is shown by: after a bare -r, as grep -r shows it,
/// without the "./" of the walk of "." ("./-" keeps it: "-" is standard
/// input).
NativeStringView ShownPath(const Run& run, NativeStringView name);

/// True when the name given `name` is left out: a name an --exclude pattern
/// matches or, unless `listed` (from --files-from, taken as they are, at no
/// cost of a call each), one of the run's own files.
bool LeftOut(const Run& run, const NativeString& name, bool listed);

/// What ends each line of standard output: NUL with -z.
char LineEnd(const Run& run);

/// Fingerprints standard input as a file: its first bytes are the window,
/// and its size is the count of all its bytes.
FileResult FingerprintStandardInput();

/// Opens the list `name` ("-": standard input), or warns why it cannot be.
std::optional<ListInput> OpenList(NativeStringView name);

/// The reads of `stream`, as a RecordReader takes them.
ReadBytes ReadsOf(ListInput& stream);

/// The longest line of a checked list that is read whole: one whose name
/// has every byte escaped, and a CR; the name of a longer one is too long.
std::size_t MaxCheckLine();

/// The files a run of the lists `lists` will do, counted ahead for the
/// progress line: the records `counts` takes; 0 (not known) unless every
/// list is a regular file, read again from its start, for a pipe, a FIFO
/// or standard input can be read once only.
std::uint64_t CountAhead(
    const std::vector<NativeString>& lists, char separator, std::size_t longest,
    const std::function<bool(std::string_view record, bool cut)>& counts);

}  // namespace quickfp

#endif  // QUICKFP_RUN_CONTEXT_H_
