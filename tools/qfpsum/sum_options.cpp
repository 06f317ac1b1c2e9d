// The command line of qfpsum, parsed as GNU tools parse theirs.
#include "sum_options.h"

#include <string>
#include <string_view>
#include <vector>

#include "name_bytes.h"
#include "option_table.h"

namespace quickfp {

namespace {

// Applies the option `option` with its value (empty for a flag); returns
// an error message or "".
std::string Apply(const OptionEntry& option, NativeStringView value,
                  SumOptions& options) {
  if (option.apply != nullptr) return option.apply(value, options);
  // Of -w, --quiet and --status the last given wins, as in md5sum.
  if (option.last_wins) {
    for (const OptionEntry& other : SumOptionTable()) {
      if (other.last_wins) options.*other.flag = false;
    }
  }
  options.*option.flag = true;
  return std::string();
}

bool TakesValue(const OptionEntry& option) { return !option.argument.empty(); }

// The long option `name` names: itself, or the one option it is a prefix
// of; nullptr for none, and for more than one (then in `ambiguous`).
const OptionEntry* FindLong(NativeStringView name,
                            std::vector<const OptionEntry*>& ambiguous) {
  for (const OptionEntry& option : SumOptionTable()) {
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
  const OptionEntry* found = ambiguous.front();
  ambiguous.clear();
  return found;
}

// Parses the long option `text` (after "--"), taking a value from
// `args[index + 1]` where it needs one; returns an error message or "".
std::string ParseLong(NativeStringView text,
                      const std::vector<NativeStringView>& args,
                      std::size_t& index, SumOptions& options) {
  const std::size_t equals = text.find(NativeChar('='));
  std::vector<const OptionEntry*> candidates;
  const OptionEntry* found = FindLong(text.substr(0, equals), candidates);
  if (!candidates.empty()) {
    std::string error =
        "option '--" + OutputBytes(text) + "' is ambiguous; possibilities:";
    for (const OptionEntry* candidate : candidates) {
      error.append(" '--").append(candidate->name).append("'");
    }
    return error;
  }
  if (found == nullptr) {
    return "unrecognized option '--" + OutputBytes(text) + "'";
  }
  const std::string full = "--" + std::string(found->name);
  if (!TakesValue(*found)) {
    if (equals != NativeStringView::npos) {
      return "option '" + full + "' doesn't allow an argument";
    }
    return Apply(*found, {}, options);
  }
  if (equals != NativeStringView::npos) {
    return Apply(*found, text.substr(equals + 1), options);
  }
  if (index + 1 >= args.size()) {
    return "option '" + full + "' requires an argument";
  }
  return Apply(*found, args[++index], options);
}

// Parses the group of short options `text` (after "-").
std::string ParseShort(NativeStringView text,
                       const std::vector<NativeStringView>& args,
                       std::size_t& index, SumOptions& options) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const OptionEntry* found = nullptr;
    for (const OptionEntry& candidate : SumOptionTable()) {
      if (candidate.letter != '\0' &&
          CodeOf(text[i]) == static_cast<unsigned char>(candidate.letter)) {
        found = &candidate;
      }
    }
    if (found == nullptr) {
      return "invalid option -- '" + OutputBytes(text.substr(i, 1)) + "'";
    }
    if (!TakesValue(*found)) {
      if (std::string error = Apply(*found, {}, options); !error.empty()) {
        return error;
      }
      continue;
    }
    if (i + 1 < text.size()) return Apply(*found, text.substr(i + 1), options);
    if (index + 1 >= args.size()) {
      return "option requires an argument -- '" +
             std::string(1, found->letter) + "'";
    }
    return Apply(*found, args[++index], options);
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
