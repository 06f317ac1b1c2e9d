// The lines of qfpsum's lists: "FINGERPRINT SIZE  NAME", written and read.
#ifndef QUICKFP_SUM_LINE_H_
#define QUICKFP_SUM_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quickfp {

/// Appends `name` to `out` as a line shows it: with `escape`, a name holding
/// a backslash or a newline has "\\" and "\n" in their place, and `out`
/// gets a backslash first (at `line_start`, where the line begins).
void AppendName(std::string& out, std::size_t line_start, std::string_view name,
                bool escape);

/// Appends the line for a file: the fingerprint, one space, the size in
/// decimal, two spaces, the name (as AppendName writes it) and LF.
void AppendSumLine(std::string& out, std::string_view fingerprint,
                   std::int64_t size, std::string_view name, bool escape);

/// One line of a saved list.
struct SumLine {
  std::string fingerprint;
  std::int64_t size = 0;
  std::string name;      ///< unescaped
  bool escaped = false;  ///< the line escaped the name
};

/// Reads `line` (without its LF; a CR before it is dropped) as AppendSumLine
/// writes it; nothing for a line of another form. With `escape`, a line that
/// starts with a backslash has its name unescaped.
std::optional<SumLine> ParseSumLine(std::string_view line, bool escape);

}  // namespace quickfp

#endif  // QUICKFP_SUM_LINE_H_
