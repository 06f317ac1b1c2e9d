// The texts of qfpsum --help and --version.
#ifndef QUICKFP_HELP_TEXT_H_
#define QUICKFP_HELP_TEXT_H_

#include <span>
#include <string>

#include "option_table.h"

namespace quickfp {

/// The text of --help, its option lines made from `options` (a table as
/// SumOptionTable gives it).
std::string HelpText(std::span<const OptionEntry> options = SumOptionTable());

/// The text of --version.
std::string VersionText();

}  // namespace quickfp

#endif  // QUICKFP_HELP_TEXT_H_
