// Names quoted for messages: the rules of GNU's shell-escape quoting.
#include <quickfp/name_messages.h>

#include <cstddef>

#include "utf8_char.h"

namespace quickfp {

namespace {

// One character of a name: its bytes, and whether they show as themselves.
struct Unit {
  std::size_t length;
  bool showable;
};

// The character that starts `rest` (not empty): a printable ASCII byte, a
// valid UTF-8 sequence of a character from U+00A0 on, or else one byte (an
// invalid sequence's first) or the bytes of a C1 control, which do not.
Unit UnitAt(std::string_view rest) {
  const Utf8Char c = Utf8CharAt(rest, 0);
  const bool showable = c.code < 0x80 ? c.code >= 0x20 && c.code != 0x7F
                                      : c.code >= 0xA0 && c.code < kNotUtf8;
  return {c.length, showable};
}

// Characters a shell takes for more than themselves; '#' and '~' only at a
// word's start.
bool IsShellSpecial(char c, bool first) {
  if (c == '#' || c == '~') return first;
  return std::string_view(" !\"$&'()*:;<=>?[\\^`|").find(c) !=
         std::string_view::npos;
}

// Characters that mean the same in double quotes as in a C string and to
// a shell, so that a name of them and single quotes may be double-quoted.
bool IsDoubleQuotable(char c, bool first) {
  if (c == '#' || c == '~') return first;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
      (c >= 'a' && c <= 'z')) {
    return true;
  }
  return std::string_view(" %'+,-.:@]_/").find(c) != std::string_view::npos;
}

// Appends the escape of the byte `c` inside $'...'.
void AppendEscape(std::string& out, unsigned char c) {
  static constexpr char kNamed[] = "abtnvfr";  // 7 to 13
  out.push_back('\\');
  if (c == 0) {
    out.push_back('0');
  } else if (c >= 7 && c <= 13) {
    out.push_back(kNamed[c - 7]);
  } else {
    out.push_back(static_cast<char>('0' + (c >> 6)));
    out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
    out.push_back(static_cast<char>('0' + (c & 7)));
  }
}

}  // namespace

std::string QuotedName(std::string_view name, QuoteWhen when) {
  if (name.empty()) return "''";
  bool quoted = false;
  bool single_quote = false;
  bool double_quotable = true;
  for (std::size_t at = 0; at < name.size();) {
    const Unit unit = UnitAt(name.substr(at));
    const char c = name[at];
    if (!unit.showable) {
      quoted = true;
      double_quotable = false;
    } else if (unit.length == 1) {
      single_quote = single_quote || c == '\'';
      quoted = quoted ||
               (when == QuoteWhen::kShellSpecial && IsShellSpecial(c, at == 0));
      double_quotable = double_quotable && IsDoubleQuotable(c, at == 0);
    }
    at += unit.length;
  }
  if (!quoted) return std::string(name);
  if (single_quote && double_quotable) {
    return "\"" + std::string(name) + "\"";
  }
  std::string out = "'";
  bool escaping = false;  // within $'...'
  for (std::size_t at = 0; at < name.size();) {
    const Unit unit = UnitAt(name.substr(at));
    if (!unit.showable) {
      if (!escaping) out.append("'$'");
      escaping = true;
      for (std::size_t i = 0; i < unit.length; ++i) {
        AppendEscape(out, static_cast<unsigned char>(name[at + i]));
      }
    } else if (name[at] == '\'') {
      out.append("'\\''");
      escaping = false;
    } else {
      if (escaping) out.append("''");
      escaping = false;
      out.append(name.substr(at, unit.length));
    }
    at += unit.length;
  }
  out.push_back('\'');
  return out;
}

}  // namespace quickfp
