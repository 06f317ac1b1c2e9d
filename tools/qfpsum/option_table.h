// qfpsum's options, each defined once: the parser, --help, the conflicts
// and the completion files' test all read this table. A new option is an
// entry here, its member of SumOptions and its code, its part of qfpsum(1)
// and its tests; --help follows, and completion_files_test names what the
// completion files lack.
#ifndef QUICKFP_OPTION_TABLE_H_
#define QUICKFP_OPTION_TABLE_H_

#include <quickfp/native_text.h>

#include <span>
#include <string>
#include <string_view>

#include "sum_options.h"

namespace quickfp {

/// The runs an option means something in.
enum class OptionScope {
  kAny,           ///< every run
  kCheck,         ///< a check (-c) only
  kCheckOrAudit,  ///< a check or an audit
  kInformation,   ///< --help, --version: acted on where they stand
};

/// Applies the value of an option; returns an error message or "".
using ApplyValue = std::string (*)(NativeStringView value, SumOptions& options);

/// One option.
struct OptionEntry {
  std::string_view name;      ///< the long name, without "--"
  char letter;                ///< the short name, or '\0'
  std::string_view argument;  ///< what its value is called, "" for none
  std::string_view help;      ///< its lines in --help, '\n' between them
  OptionScope scope;
  bool SumOptions::*flag;  ///< the flag it sets, or nullptr (it takes a value)
  bool last_wins;          ///< of the options so marked, the last given wins
  ApplyValue apply;        ///< what its value does, or nullptr (a flag)
};

/// Every option, in the order --help lists them, which is the order GNU's
/// message of an ambiguous prefix gives them in.
std::span<const OptionEntry> SumOptionTable();

}  // namespace quickfp

#endif  // QUICKFP_OPTION_TABLE_H_
