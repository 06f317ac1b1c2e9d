// The lines of qfpsum's lists, "FINGERPRINT SIZE  NAME", written and read,
// and the lines of its audits, "WORD  NAME": names escaped as md5sum escapes
// them, one form for every face of quickfp.
#ifndef QUICKFP_LIST_FORMAT_H_
#define QUICKFP_LIST_FORMAT_H_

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

/// How a name of a run, or of its saved list, differs in an audit.
enum class AuditChange {
  kChanged,  ///< listed, with another fingerprint or size
  kNew,      ///< not listed
  kMoved,    ///< not listed, and surely a listed name the run did not meet
  kMissing,  ///< listed, and not met by the run
};

/// One difference of an audit; `old_name` is the listed name of a move.
struct AuditLine {
  AuditChange change;
  std::string_view name;
  std::string_view old_name;
};

/// The word of `change`: `changed`, `new`, `moved` or `missing`.
std::string_view AuditWord(AuditChange change);

/// Appends the line of `line` to `out`: its word (`changed`, `new`,
/// `moved`, `missing`), two spaces, the name as AppendName writes it with
/// `escape`, and `end`; a move is followed by a second line, `from`, two
/// spaces and the listed name.
void AppendAuditLine(std::string& out, const AuditLine& line, bool escape,
                     char end = '\n');

}  // namespace quickfp

#endif  // QUICKFP_LIST_FORMAT_H_
