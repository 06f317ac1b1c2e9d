// The files named on the command line or in a --files-from list, walked
// under -r and fingerprinted in batches, their results in turn.
#include "fingerprint_names.h"

#include <quickfp/batch.h>

#include <cstdint>
#include <optional>

#include "name_source.h"
#include "path_rules.h"
#include "standard_input.h"
#include "sum_messages.h"

namespace quickfp {

namespace {

// Hands the result of one file to `take` by the name `written`, after a
// warning of why there is none (naming the file as opened): false then.
bool TakeResult(Run& run, NativeStringView path, const FileResult& result,
                const FileTaker& take, NativeStringView written = {}) {
  run.progress.FileDone();
  const NativeStringView name = ShownPath(run, path);
  run.name_bytes.clear();
  AppendOutputBytes(run.name_bytes, written.empty() ? name : written);
  if (result.status != FileStatus::kOk) {
    const std::string why = FailureText(result);
    WarnName(name, why);
    run.sink.Write(FailedFile{run.name_bytes, why, result.error});
    take(run.name_bytes, result);
    return false;
  }
  take(run.name_bytes, result);
  return true;
}

// Fingerprints the files `names` gives (from --files-from when `listed`),
// the run's last when `all_given` says so, handing each result to `take`;
// false when one failed.
bool Fingerprint(Run& run, const FileTaker& take, NameSource::Names names,
                 NameSource::AllGiven all_given, bool listed = false) {
  NameSource source(std::move(names), run, listed, std::move(all_given));
  bool all_printed = true;
  std::size_t done = 0;
  FingerprintBatch(
      [&](FileRequest& file) { return source.Next(file); },
      [&](const FileRequest& file, const FileResult& result) {
        source.ReportBefore(done);
        const NativeStringView written =
            run.options.relative ? source.RelativeName(done, file.path)
                                 : NativeStringView();
        ++done;
        all_printed =
            TakeResult(run, file.path, result, take, written) && all_printed;
      },
      BatchOptions{.jobs = source.BatchJobs(), .leave_to_exit = true});
  source.ReportBefore(SIZE_MAX);
  return all_printed && !source.Failed();
}

}  // namespace

bool FingerprintAll(Run& run, const FileTaker& take) {
  if (run.options.files_from) {
    const NativeStringView list = *run.options.files_from;
    std::optional<ListInput> stream = OpenList(list);
    if (!stream) return false;
    ListNames names(run, *stream, list);
    bool all_printed = true;
    do {
      all_printed =
          Fingerprint(
              run, take,
              [&names](NativeString& name) { return names.Next(name); },
              [&names] { return names.Ended(); }, true) &&
          all_printed;
      // Every line done goes out while the list keeps the run waiting.
      run.out.Flush();
    } while (names.TakePause());
    return all_printed && !names.Failed();
  }
  std::vector<NativeString> files = run.options.files;
  if (files.empty()) files.push_back(ToNative(run.bare_walk ? "." : "-"));
  // Standard input is read in its turn, between batches of the names
  // around it.
  bool all_printed = true;
  std::size_t index = 0;
  while (index < files.size()) {
    if (EqualsAscii(files[index], "-")) {
      all_printed =
          TakeResult(run, files[index], FingerprintStandardInput(), take) &&
          all_printed;
      ++index;
      continue;
    }
    all_printed =
        Fingerprint(
            run, take,
            [&](NativeString& name) {
              if (index == files.size() || EqualsAscii(files[index], "-")) {
                return false;
              }
              name = files[index++];
              return true;
            },
            [&] { return index == files.size(); }) &&
        all_printed;
  }
  return all_printed;
}

std::uint64_t CountListed(const Run& run) {
  const SumOptions& options = run.options;
  if (options.recursive || !options.excludes.empty()) return 0;
  const bool text = !options.null_separated;
  return CountAhead({*options.files_from}, text ? '\n' : '\0', MaxNameBytes(),
                    [text](std::string_view record, bool cut) {
                      if (text && !cut && record.ends_with('\r')) {
                        record.remove_suffix(1);
                      }
                      return !record.empty();
                    });
}

}  // namespace quickfp
