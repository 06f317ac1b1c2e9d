// The lines of qfpsum's lists: "FINGERPRINT SIZE  NAME", written and read.
#ifndef QUICKFP_SUM_LINE_H_
#define QUICKFP_SUM_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quickfp {

/// Appends `name` to `out` as a line shows it: with `escape`, a name holding
/// a backslash, a newline or a carriage return has "\\", "\n" and "\r" in
/// their place, and `out` gets a backslash first (at `line_start`, where the
/// line begins).
void AppendName(std::string& out, std::size_t line_start, std::string_view name,
                bool escape);

/// Appends the line for a file: the fingerprint, one space, the size in
/// decimal, two spaces, the name (as AppendName writes it) and `end`.
void AppendSumLine(std::string& out, std::string_view fingerprint,
                   std::int64_t size, std::string_view name, bool escape,
                   char end = '\n');

/// One line of a saved list.
struct SumLine {
  std::string fingerprint;
  std::int64_t size = 0;
  std::string name;      ///< unescaped
  bool escaped = false;  ///< the line escaped the name
};

/// True for a line of a checked list that is passed over: an empty one, or
/// one that starts with '#'.
bool IsSkippedLine(std::string_view line);

/// Reads `line` (without its line end) as AppendSumLine writes it, after any
/// blanks (spaces, tabs); nothing for a line of another form. With `escape`,
/// a line that starts with a backslash has its name unescaped. With
/// `head_only`, `line` is the start of a longer line: only what comes before
/// the name is read, and the name is what of it `line` holds.
std::optional<SumLine> ParseSumLine(std::string_view line, bool escape,
                                    bool head_only = false);

/// The most bytes a line of a checked list holds before its name: a
/// backslash, the longest fingerprint, a space, the longest size and two
/// spaces.
inline constexpr std::size_t kMaxLineHead = 1 + 18 + 1 + 19 + 2;

}  // namespace quickfp

#endif  // QUICKFP_SUM_LINE_H_
