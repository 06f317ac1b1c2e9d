// The combinations of qfpsum's options that make no sense.
#include "option_conflicts.h"

#include <algorithm>

#include "name_bytes.h"
#include "option_table.h"
#include "standard_input.h"

namespace quickfp {

namespace {

// The first option given that means something only in a run `options` do
// not ask for, in the table's order; of the options of which the last given
// wins, the one given stands at the place of the first. nullptr for none.
const OptionEntry* MisplacedOption(const SumOptions& options) {
  bool last_wins_seen = false;
  for (const OptionEntry& entry : SumOptionTable()) {
    const OptionEntry* given = &entry;
    if (entry.last_wins) {
      if (last_wins_seen) continue;
      last_wins_seen = true;
      for (const OptionEntry& other : SumOptionTable()) {
        if (other.last_wins && options.*other.flag) given = &other;
      }
    }
    if (given->flag == nullptr || !(options.*given->flag)) continue;
    const bool meant = given->scope == OptionScope::kCheck ? options.check
                       : given->scope == OptionScope::kCheckOrAudit
                           ? options.check || options.audit.has_value()
                           : true;
    if (!meant) return given;
  }
  return nullptr;
}

}  // namespace

std::string Conflict(const SumOptions& options) {
  if (const OptionEntry* misplaced = MisplacedOption(options)) {
    return "the --" + std::string(misplaced->name) +
           " option is meaningful only when verifying fingerprints";
  }
  if (options.check && (options.files_from || options.recursive)) {
    return "--files-from and --recursive cannot be used with --check";
  }
  if (options.null_separated && !options.files_from) {
    return "the --null option is meaningful only with --files-from";
  }
  if (options.files_from && !options.files.empty()) {
    return "file operands cannot be combined with --files-from";
  }
  if (options.check && options.audit) {
    return "--audit cannot be used with --check";
  }
  if (options.update && !options.audit) {
    return "the --update option is meaningful only with --audit";
  }
  // Another name of standard input, such as /dev/stdin, reads it too.
  const auto is_stdin = [](const NativeString& name) {
    return EqualsAscii(name, "-") || NamesStandardInput(name.c_str());
  };
  if (options.update && is_stdin(*options.audit)) {
    return "--update needs the saved list in a file, not standard input";
  }
  if (options.audit && is_stdin(*options.audit) &&
      (options.files_from ? is_stdin(*options.files_from)
                          : (options.files.empty() && !options.recursive) ||
                                std::any_of(options.files.begin(),
                                            options.files.end(), is_stdin))) {
    return "standard input cannot be both the saved list and a file";
  }
  if (options.check && (!options.excludes.empty() || options.follow ||
                        options.one_file_system)) {
    return "--exclude, --follow and --one-file-system cannot be used with "
           "--check";
  }
  if (options.check && options.relative) {
    return "--relative cannot be used with --check";
  }
  return std::string();
}

}  // namespace quickfp
