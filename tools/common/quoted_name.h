// A file's name as a message on standard error shows it: quoted where it
// needs to be, as GNU's tools quote names in their diagnostics, so that no
// name can pass for another, for a line of its own or for a terminal's
// control sequence.
#ifndef QUICKFP_QUOTED_NAME_H_
#define QUICKFP_QUOTED_NAME_H_

#include <string>
#include <string_view>

namespace quickfp {

/// What makes a name need its quotes.
enum class QuoteWhen {
  /// A byte no text can show as itself, or a character a POSIX shell takes
  /// for more than itself (a space, a quote, '\', '*', ':' ...).
  kShellSpecial,
  /// Only a byte no text can show as itself: a control byte, or one that is
  /// no part of a printable UTF-8 character. For names whose own separators
  /// ('\', ':') a shell would quote.
  kUnshowable,
};

/// `name`'s bytes as they are when nothing in them needs quotes (as `when`
/// has it); else, as a POSIX shell reads the same bytes back: in double
/// quotes when the need is a single quote and nothing else is special, or
/// else in single quotes, each ' as '\'' and each byte that cannot be shown
/// as $'\n' (\a \b \t \n \v \f \r \0, else three octal digits). The empty
/// name is ''.
std::string QuotedName(std::string_view name, QuoteWhen when);

}  // namespace quickfp

#endif  // QUICKFP_QUOTED_NAME_H_
