// A file's name as a message on standard error shows it: quoted where it
// needs to be, as GNU's tools quote names in their diagnostics, so that no
// name can pass for another, for a line of its own or for a terminal's
// control sequence; and the messages of quickfp's tools that hold names.
#ifndef QUICKFP_NAME_MESSAGES_H_
#define QUICKFP_NAME_MESSAGES_H_

#include <cstddef>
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

/// The name of the bytes `name` (as a list line holds it) as messages show
/// it: QuotedName with kShellSpecial where names can hold control bytes
/// (POSIX); on Windows, whose names hold none but have '\\' and ':' for
/// separators, with kUnshowable.
std::string ShownNameOf(std::string_view name);

/// A message line: "PROGRAM: TEXT" and a newline.
std::string MessageLine(std::string_view program, std::string_view text);

/// The message line of a name that failed: "PROGRAM: NAME: REASON" and a
/// newline, the name as ShownNameOf shows it.
std::string NameMessageLine(std::string_view program, std::string_view name,
                            std::string_view reason);

/// A count of md5sum's warnings (without the program's name): "WARNING: 1"
/// `one` `rest_one`, or "WARNING: N" `many` `rest_many`, as in
/// "WARNING: 2 lines are improperly formatted".
std::string CountWarning(std::size_t count, std::string_view one,
                         std::string_view many, std::string_view rest_one,
                         std::string_view rest_many);

}  // namespace quickfp

#endif  // QUICKFP_NAME_MESSAGES_H_
