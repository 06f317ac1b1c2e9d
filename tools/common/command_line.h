// Splitting of one Windows command line into arguments, and its program.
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

/// The part of `path` after its last backslash or slash.
std::wstring_view LastPathComponent(std::wstring_view path) noexcept;

/// The file name, without its directory, of `line`'s first argument as
/// SplitCommandLine gives it where it holds no quote inside: what the process
/// was started as. Allocates nothing: the view is into `line`.
std::wstring_view ProgramFileName(std::wstring_view line) noexcept;

}  // namespace quickfp

#endif  // QUICKFP_COMMAND_LINE_H_
