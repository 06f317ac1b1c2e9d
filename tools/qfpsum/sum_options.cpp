// The command line of qfpsum, parsed as GNU tools parse theirs.
#include "sum_options.h"

#include <quickfp/batch.h>

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "name_bytes.h"

namespace quickfp {

namespace {

// Applies an option with its value (empty for one that takes none); returns
// an error message or "".
using Apply = std::string (*)(NativeStringView value, SumOptions& options);

// Sets the flag `member`.
template <bool SumOptions::*member>
std::string Set(NativeStringView /*value*/, SumOptions& options) {
  options.*member = true;
  return std::string();
}

// Sets one of -w, --quiet and --status, clearing the other two: the last
// given wins, as in md5sum.
template <bool SumOptions::*member>
std::string SetVerbosity(NativeStringView /*value*/, SumOptions& options) {
  options.warn = options.quiet = options.status_only = false;
  options.*member = true;
  return std::string();
}

std::string SetFilesFrom(NativeStringView value, SumOptions& options) {
  options.files_from = NativeString(value);
  return std::string();
}

std::string SetAudit(NativeStringView value, SumOptions& options) {
  options.audit = NativeString(value);
  return std::string();
}

std::string AddExclude(NativeStringView value, SumOptions& options) {
  options.excludes.emplace_back(value);
  return std::string();
}

std::string SetJobs(NativeStringView value, SumOptions& options) {
  const std::string digits = OutputBytes(value);
  unsigned jobs = 0;
  const auto [end, fault] =
      std::from_chars(digits.data(), digits.data() + digits.size(), jobs);
  if (fault != std::errc() || end != digits.data() + digits.size() ||
      jobs == 0 || jobs > kMostJobs) {
    return "invalid number of jobs: '" + digits + "'";
  }
  options.jobs = jobs;
  return std::string();
}

// One option: its long name, its letter, whether it takes a value, and
// what it does. An option is one entry here.
struct OptionSpec {
  std::string_view name;  // "" for none
  char letter;            // '\0' for none
  bool takes_value;
  Apply apply;
};

// In the order --help lists them, which is the order GNU's message of an
// ambiguous prefix gives them in.
constexpr OptionSpec kOptions[] = {
    {"recursive", 'r', false, Set<&SumOptions::recursive>},
    {"files-from", '\0', true, SetFilesFrom},
    {"null", '0', false, Set<&SumOptions::null_separated>},
    {"jobs", 'j', true, SetJobs},
    {"zero", 'z', false, Set<&SumOptions::zero>},
    {"check", 'c', false, Set<&SumOptions::check>},
    {"audit", '\0', true, SetAudit},
    {"exclude", '\0', true, AddExclude},
    {"one-file-system", 'x', false, Set<&SumOptions::one_file_system>},
    {"follow", 'L', false, Set<&SumOptions::follow>},
    {"progress", '\0', false, Set<&SumOptions::progress>},
    {"ignore-missing", '\0', false, Set<&SumOptions::ignore_missing>},
    {"quiet", '\0', false, SetVerbosity<&SumOptions::quiet>},
    {"status", '\0', false, SetVerbosity<&SumOptions::status_only>},
    {"strict", '\0', false, Set<&SumOptions::strict>},
    {"warn", 'w', false, SetVerbosity<&SumOptions::warn>},
    {"help", '\0', false, Set<&SumOptions::help>},
    {"version", '\0', false, Set<&SumOptions::version>},
};

// The long option `name` names: itself, or the one option it is a prefix
// of; nullptr for none, and for more than one (then in `ambiguous`).
const OptionSpec* FindLong(NativeStringView name,
                           std::vector<const OptionSpec*>& ambiguous) {
  for (const OptionSpec& option : kOptions) {
    if (EqualsAscii(name, option.name)) {
      ambiguous.clear();  // a whole name is never ambiguous
      return &option;
    }
    if (name.size() < option.name.size() &&
        EqualsAscii(name, option.name.substr(0, name.size()))) {
      ambiguous.push_back(&option);
    }
  }
  if (ambiguous.size() != 1) return nullptr;
  const OptionSpec* found = ambiguous.front();
  ambiguous.clear();
  return found;
}

// Parses the long option `text` (after "--"), taking a value from
// `args[index + 1]` where it needs one; returns an error message or "".
std::string ParseLong(NativeStringView text,
                      const std::vector<NativeStringView>& args,
                      std::size_t& index, SumOptions& options) {
  const std::size_t equals = text.find(NativeChar('='));
  std::vector<const OptionSpec*> candidates;
  const OptionSpec* found = FindLong(text.substr(0, equals), candidates);
  if (!candidates.empty()) {
    std::string error =
        "option '--" + OutputBytes(text) + "' is ambiguous; possibilities:";
    for (const OptionSpec* candidate : candidates) {
      error.append(" '--").append(candidate->name).append("'");
    }
    return error;
  }
  if (found == nullptr) {
    return "unrecognized option '--" + OutputBytes(text) + "'";
  }
  const std::string full = "--" + std::string(found->name);
  if (!found->takes_value) {
    if (equals != NativeStringView::npos) {
      return "option '" + full + "' doesn't allow an argument";
    }
    return found->apply({}, options);
  }
  if (equals != NativeStringView::npos) {
    return found->apply(text.substr(equals + 1), options);
  }
  if (index + 1 >= args.size()) {
    return "option '" + full + "' requires an argument";
  }
  return found->apply(args[++index], options);
}

// Parses the group of short options `text` (after "-").
std::string ParseShort(NativeStringView text,
                       const std::vector<NativeStringView>& args,
                       std::size_t& index, SumOptions& options) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const OptionSpec* found = nullptr;
    for (const OptionSpec& candidate : kOptions) {
      if (candidate.letter != '\0' &&
          CodeOf(text[i]) == static_cast<unsigned char>(candidate.letter)) {
        found = &candidate;
      }
    }
    if (found == nullptr) {
      return "invalid option -- '" + OutputBytes(text.substr(i, 1)) + "'";
    }
    if (!found->takes_value) {
      if (std::string error = found->apply({}, options); !error.empty()) {
        return error;
      }
      continue;
    }
    if (i + 1 < text.size()) return found->apply(text.substr(i + 1), options);
    if (index + 1 >= args.size()) {
      return "option requires an argument -- '" +
             std::string(1, found->letter) + "'";
    }
    return found->apply(args[++index], options);
  }
  return std::string();
}

}  // namespace

ParsedOptions ParseSumOptions(const std::vector<NativeStringView>& args,
                              bool options_before_operands) {
  ParsedOptions parsed;
  bool options_end = false;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const NativeStringView arg = args[index];
    if (options_end || arg.size() < 2 || arg[0] != NativeChar('-')) {
      parsed.options.files.emplace_back(arg);  // "-" is an operand too
      options_end = options_end || options_before_operands;
      continue;
    }
    if (arg[1] == NativeChar('-')) {
      if (arg.size() == 2) {
        options_end = true;
        continue;
      }
      parsed.error = ParseLong(arg.substr(2), args, index, parsed.options);
    } else {
      parsed.error = ParseShort(arg.substr(1), args, index, parsed.options);
    }
    if (!parsed.error.empty()) return parsed;
    // --help and --version are acted on where they stand, as getopt_long's
    // callers do: what follows them is not read.
    if (parsed.options.help || parsed.options.version) return parsed;
  }
  return parsed;
}

}  // namespace quickfp
