// The command line of qfpsum, parsed as GNU tools parse theirs.
#include "sum_options.h"

#include <charconv>
#include <string_view>

#include "name_bytes.h"

namespace quickfp {

namespace {

enum class Option {
  kRecursive,
  kFilesFrom,
  kNull,
  kCheck,
  kQuiet,
  kStatus,
  kJobs,
  kHelp,
  kVersion,
  kAudit,
  kExclude,
  kOneFileSystem,
  kFollow,
  kProgress,
};

struct LongOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

constexpr LongOption kLongOptions[] = {
    {"recursive", Option::kRecursive, false},
    {"files-from", Option::kFilesFrom, true},
    {"null", Option::kNull, false},
    {"check", Option::kCheck, false},
    {"quiet", Option::kQuiet, false},
    {"status", Option::kStatus, false},
    {"jobs", Option::kJobs, true},
    {"help", Option::kHelp, false},
    {"version", Option::kVersion, false},
    {"audit", Option::kAudit, true},
    {"exclude", Option::kExclude, true},
    {"one-file-system", Option::kOneFileSystem, false},
    {"progress", Option::kProgress, false},
};

// No two long options share a first letter, so any prefix names one at most.
constexpr bool FirstLettersDiffer() {
  for (const LongOption& a : kLongOptions) {
    for (const LongOption& b : kLongOptions) {
      if (&a != &b && a.name[0] == b.name[0]) return false;
    }
  }
  return true;
}
static_assert(FirstLettersDiffer());

struct ShortOption {
  char letter;
  Option option;
  bool takes_value;
};

constexpr ShortOption kShortOptions[] = {
    {'r', Option::kRecursive, false},     {'0', Option::kNull, false},
    {'c', Option::kCheck, false},         {'j', Option::kJobs, true},
    {'x', Option::kOneFileSystem, false}, {'L', Option::kFollow, false},
};

// Applies `option` with `value`; returns an error message or "".
std::string Apply(Option option, NativeStringView value, SumOptions& options) {
  switch (option) {
    case Option::kRecursive:
      options.recursive = true;
      break;
    case Option::kFilesFrom:
      options.files_from = NativeString(value);
      break;
    case Option::kNull:
      options.null_separated = true;
      break;
    case Option::kCheck:
      options.check = true;
      break;
    case Option::kQuiet:
      options.quiet = true;
      break;
    case Option::kStatus:
      options.status_only = true;
      break;
    case Option::kJobs: {
      const std::string digits = OutputBytes(value);
      unsigned jobs = 0;
      const auto [end, fault] =
          std::from_chars(digits.data(), digits.data() + digits.size(), jobs);
      if (fault != std::errc() || end != digits.data() + digits.size() ||
          jobs == 0 || jobs > 1024) {
        return "invalid number of jobs: '" + digits + "'";
      }
      options.jobs = jobs;
      break;
    }
    case Option::kHelp:
      options.help = true;
      break;
    case Option::kVersion:
      options.version = true;
      break;
    case Option::kAudit:
      options.audit = NativeString(value);
      break;
    case Option::kExclude:
      options.excludes.emplace_back(value);
      break;
    case Option::kOneFileSystem:
      options.one_file_system = true;
      break;
    case Option::kFollow:
      options.follow = true;
      break;
    case Option::kProgress:
      options.progress = true;
      break;
  }
  return std::string();
}

// Parses the long option `text` (after "--"), taking a value from
// `args[index + 1]` where it needs one; returns an error message or "".
std::string ParseLong(NativeStringView text,
                      const std::vector<NativeStringView>& args,
                      std::size_t& index, SumOptions& options) {
  const std::size_t equals = text.find(NativeChar('='));
  const NativeStringView name = text.substr(0, equals);
  const LongOption* found = nullptr;
  for (const LongOption& candidate : kLongOptions) {
    if (!name.empty() && name.size() <= candidate.name.size() &&
        EqualsAscii(name, candidate.name.substr(0, name.size()))) {
      found = &candidate;
    }
  }
  if (found == nullptr) {
    return "unrecognized option '--" + OutputBytes(text) + "'";
  }
  const std::string full = "--" + std::string(found->name);
  if (!found->takes_value) {
    if (equals != NativeStringView::npos) {
      return "option '" + full + "' doesn't allow an argument";
    }
    return Apply(found->option, {}, options);
  }
  if (equals != NativeStringView::npos) {
    return Apply(found->option, text.substr(equals + 1), options);
  }
  if (index + 1 >= args.size()) {
    return "option '" + full + "' requires an argument";
  }
  return Apply(found->option, args[++index], options);
}

// Parses the group of short options `text` (after "-").
std::string ParseShort(NativeStringView text,
                       const std::vector<NativeStringView>& args,
                       std::size_t& index, SumOptions& options) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const ShortOption* found = nullptr;
    for (const ShortOption& candidate : kShortOptions) {
      if (CodeOf(text[i]) == static_cast<unsigned char>(candidate.letter)) {
        found = &candidate;
      }
    }
    if (found == nullptr) {
      return "invalid option -- '" + OutputBytes(text.substr(i, 1)) + "'";
    }
    if (!found->takes_value) {
      Apply(found->option, {}, options);
      continue;
    }
    if (i + 1 < text.size()) {
      return Apply(found->option, text.substr(i + 1), options);
    }
    if (index + 1 >= args.size()) {
      return "option requires an argument -- '" +
             std::string(1, found->letter) + "'";
    }
    return Apply(found->option, args[++index], options);
  }
  return std::string();
}

}  // namespace

ParsedOptions ParseSumOptions(const std::vector<NativeStringView>& args) {
  ParsedOptions parsed;
  bool options_end = false;
  for (std::size_t index = 0; index < args.size(); ++index) {
    const NativeStringView arg = args[index];
    if (options_end || arg.size() < 2 || arg[0] != NativeChar('-')) {
      parsed.options.files.emplace_back(arg);  // "-" is an operand too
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
  }
  return parsed;
}

}  // namespace quickfp
