// Splitting of one Windows command line into arguments.
#ifndef QUICKFP_COMMAND_LINE_H_
#define QUICKFP_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace quickfp {

/// Splits `line` into its arguments, argument 0 (the program) included: runs
/// of codes 1 to 32 and empty `""` pairs before an argument are skipped,
/// quotes group and are removed, a backslash is ordinary, and a NUL ends the
/// line.
std::vector<std::wstring> SplitCommandLine(std::wstring_view line);

}  // namespace quickfp

#endif  // QUICKFP_COMMAND_LINE_H_
