// qfpsum's audit: how the files named differ from a saved list.
#include "audit_mode.h"

#include <quickfp/list_format.h>
#include <quickfp/walk.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "file_replacement.h"
#include "fingerprint_names.h"
#include "path_rules.h"
#include "sum_messages.h"
#include "system_info.h"

namespace quickfp {

namespace {

// Whether the name `listed` of a saved list, found walking the folder
// `operand`, is one the run leaves out: an --exclude pattern matches it, or
// a folder on its way below `operand`, or with -x it is on another file
// system than `operand`. nullopt when `listed` is not below `operand`.
std::optional<bool> LeftOutBelow(const Run& run, std::string_view listed,
                                 const NativeString& operand) {
  NativeString path;
  AssignTextOfBytes(path, listed);
  // On Windows a name's folders end in '\\' as well.
  const std::string_view separators = NamesNeedEscapes() ? "/" : "/\\";
  std::string root = OutputBytes(operand);
  if (listed == root) return LeftOut(run, path, false);
  if (root.find_last_of(separators) + 1 != root.size()) {
    root.push_back(separators.back());
  }
  if (!listed.starts_with(root)) return std::nullopt;
  if (LeftOut(run, operand, false)) return true;
  NativeString prefix;
  AssignTextOfBytes(prefix, root);
  std::string scratch;
  for (std::size_t at = listed.find_first_of(separators, root.size());
       at != std::string_view::npos;
       at = listed.find_first_of(separators, at + 1)) {
    NativeString folder;
    AssignTextOfBytes(folder, listed.substr(0, at));
    if (run.rules.Excludes(folder, prefix.size(), true, scratch)) {
      return true;
    }
  }
  if (run.rules.Excludes(path, prefix.size(), false, scratch)) return true;
  if (!run.options.one_file_system) return false;
  // The nearest folder of the name still there tells its file system.
  const std::optional<DirectoryIdentity> top =
      IdentityOfDirectory(operand.c_str());
  for (std::size_t at = listed.find_last_of(separators);
       top && at != std::string_view::npos && at >= root.size() - 1;
       at = at == 0 ? std::string_view::npos
                    : listed.find_last_of(separators, at - 1)) {
    NativeString folder;
    AssignTextOfBytes(folder, listed.substr(0, at));
    const std::optional<DirectoryIdentity> own =
        IdentityOfDirectory(folder.c_str());
    if (own) return own->device != top->device;
  }
  return false;
}

// True when the name `listed` of a saved list is one the run leaves out.
bool AuditLeavesOut(const Run& run, std::string_view listed) {
  if (run.options.files_from || !run.options.recursive) {
    NativeString path;
    AssignTextOfBytes(path, listed);
    return LeftOut(run, path, true);
  }
  if (run.options.relative) {
    // Saved relative names are taken as found below the first operand (".",
    // walked by a bare -r).
    const NativeString operand =
        run.options.files.empty() ? ToNative(".") : run.options.files.front();
    std::string below = OutputBytes(operand);
    if (!below.ends_with('/') &&
        (NamesNeedEscapes() || !below.ends_with('\\'))) {
      below.push_back(NamesNeedEscapes() ? '/' : '\\');
    }
    below.append(listed);
    return LeftOutBelow(run, below, operand).value_or(false);
  }
  for (const NativeString& operand : run.options.files) {
    if (const std::optional<bool> left = LeftOutBelow(run, listed, operand)) {
      return *left;
    }
  }
  return false;
}

// The bytes of new list held before they are written.
constexpr std::size_t kWriteAt = std::size_t{1} << 16;

// Rewrites the saved list to the files as the run found them, by a new file
// renamed over it; false, after a message naming the list, when it could not
// be (the old list then stays as it was).
bool UpdateList(Run& run) {
  const NativeString& list = *run.options.audit;
  int error = 0;
  std::optional<FileReplacement> replacement =
      FileReplacement::Begin(list, error);
  bool written = replacement.has_value();
  std::string lines;
  const char end = LineEnd(run);
  if (written) {
    run.audit->WriteUpdate([&](std::string_view name,
                               std::string_view fingerprint,
                               std::int64_t size) {
      if (!written) return;
      AppendSumLine(lines, fingerprint, size, name, run.escape, end);
      if (lines.size() >= kWriteAt) {
        written = replacement->Write(lines, error);
        lines.clear();
      }
    });
  }
  if (written && !lines.empty()) written = replacement->Write(lines, error);
  if (!written || !replacement->Commit(error)) {
    WarnName(list, "cannot update: " + SystemErrorText(error));
    return false;
  }
  return true;
}

}  // namespace

bool StartAudit(Run& run) {
  const SumOptions& options = run.options;
  const NativeString& name = *options.audit;
  // Read on a thread of its own, a list that is a folder would fail only
  // once the walk is done.
  if (!EqualsAscii(name, "-") && IsDirectory(name.c_str())) {
    WarnName(name, std::make_error_code(std::errc::is_a_directory).message());
    return false;
  }
  // Checked before the open, which would wait on a FIFO for its writer.
  std::error_code unknown;
  const std::filesystem::file_type type =
      std::filesystem::status(name, unknown).type();
  if (options.update && type != std::filesystem::file_type::regular &&
      type != std::filesystem::file_type::not_found) {
    WarnUsage("--update needs the saved list in a regular file, not " +
              ShownList(name));
    return false;
  }
  std::optional<ListInput> stream = OpenList(name);
  if (!stream) return false;
  if (!EqualsAscii(name, "-")) run.own_files.AddPath(name.c_str());
  run.audit.emplace(
      std::move(*stream), MaxCheckLine(), run.escape, options.zero,
      [&run](const AuditLine& line) { run.sink.Write(line); }, options.update);
  return true;
}

bool AuditAll(Run& run) {
  return FingerprintAll(
      run, [&run](std::string_view name, const FileResult& result) {
        if (result.status == FileStatus::kOk) {
          run.audit->Take(name, result.fingerprint, result.size);
          return;
        }
        // A listed file that is there but cannot be read is not missing; one
        // that is gone is.
        const bool gone = result.status == FileStatus::kOpenFailed &&
                          IsMissingFile(result.error);
        if (!gone) run.audit->TakeFailure(name);
      });
}

bool FinishAudit(Run& run, bool all_done, bool& differs) {
  const NativeString& list = *run.options.audit;
  int error = 0;
  Audit::LeftOut left_out;
  if (!run.excluded.empty() || run.options.one_file_system) {
    left_out = [&run](std::string_view name) {
      return AuditLeavesOut(run, name);
    };
  }
  if (!run.audit->Finish(error, left_out)) {
    WarnName(list, SystemErrorText(error));
    return false;
  }
  run.out.Flush();
  const SumOptions& options = run.options;
  if (!options.status_only) {
    const ListFaults& faults = run.audit->faults();
    WarnCount(faults.improper, "line", "lines", " is improperly formatted",
              " are improperly formatted");
    if (faults.other_ends != 0) {
      Warn(ShownList(list) +
           (options.zero ? ": its lines end in newline: audit it "
                           "without -z"
                         : ": its lines end in NUL: audit it with -z"));
    }
    // --quiet: a summary only of an audit that found a difference.
    if (!options.quiet || run.audit->counts().Differs()) {
      Warn(AuditSummary(ShownList(list), run.audit->counts()));
    }
  }
  differs = run.audit->counts().Differs();
  if (!options.update || !differs) return true;
  // A file or folder that could not be read would drop its names.
  if (!all_done) {
    WarnName(list, "not updated: some files could not be read");
    return false;
  }
  return UpdateList(run);
}

}  // namespace quickfp
