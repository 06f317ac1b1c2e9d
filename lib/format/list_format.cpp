// The lines of qfpsum's lists and audits, written and read.
#include <quickfp/list_format.h>

#include <algorithm>
#include <charconv>

namespace quickfp {

namespace {

// Writes lists of fingerprint, size and name, parses them back, and writes the lines of an audit.
// With escaping on, a name that holds a backslash, newline or carriage return is written with
// escapes, and a backslash at the front of its line tells ParseSumLine to undo them. That mark
// goes in after the line has been begun, so AppendSumLine and AppendAuditLine record where the
// line starts and hand the position to AppendName.
constexpr std::size_t kMinFingerprint = 3;
constexpr std::size_t kMaxFingerprint = 18;

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool NeedsEscape(char c) { return c == '\\' || c == '\n' || c == '\r'; }

// The unescaped `name`, or nothing where it holds an escape md5sum does not
// write; with `head_only`, a backslash that ends it is the start of an
// escape cut off.
std::optional<std::string> Unescape(std::string_view name, bool head_only) {
  std::string plain;
  plain.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      plain.push_back(name[i]);
      continue;
    }
    if (++i == name.size()) {
      if (head_only) break;
      return std::nullopt;
    }
    switch (name[i]) {
      case '\\':
        plain.push_back('\\');
        break;
      case 'n':
        plain.push_back('\n');
        break;
      case 'r':
        plain.push_back('\r');
        break;
      default:
        return std::nullopt;
    }
  }
  return plain;
}

}  // namespace

void AppendName(std::string& out, std::size_t line_start, std::string_view name,
                bool escape) {
  // A loop, not find_first_of, which costs a call of memchr for each byte.
  if (!escape || std::none_of(name.begin(), name.end(), NeedsEscape)) {
    out.append(name);
    return;
  }
  // The mark stands before the whole line, not the name: fingerprint 123, size 5 and the name a\b
  // give `\123 5  a\\b`. Without it the parser would take the doubled backslash as part of the
  // name.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(line_start), '\\');
  for (char c : name) {
    if (c == '\\') {
      out.append("\\\\");
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else {
      out.push_back(c);
    }
  }
}

void AppendSumLine(std::string& out, std::string_view fingerprint,
                   std::int64_t size, std::string_view name, bool escape,
                   char end) {
  const std::size_t line_start = out.size();
  out.append(fingerprint);
  out.push_back(' ');
  // The longest 64-bit value, a minus sign and 19 digits, just fits.
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
  out.append("  ");
  AppendName(out, line_start, name, escape);
  out.push_back(end);
}

bool IsSkippedLine(std::string_view line) {
  return line.empty() || line.front() == '#';
}

std::optional<SumLine> ParseSumLine(std::string_view line, bool escape,
                                    bool head_only) {
  // A line of blanks alone finds npos, which the minimum turns into the line's length;
  // remove_prefix must not go past the end.
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  SumLine parsed;
  if (escape && !line.empty() && line.front() == '\\') {
    parsed.escaped = true;
    line.remove_prefix(1);
  }
  const std::size_t space = line.find(' ');
  // The first double space after the fingerprint ends the size, so a name may itself start with or
  // hold spaces: `123 5   a` has the name ` a`. Where no space was found, npos + 1 wraps to 0 and
  // the check below rejects the line.
  const std::size_t gap = line.find("  ", space + 1);
  if (space == std::string_view::npos || gap == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view fingerprint = line.substr(0, space);
  const std::string_view size = line.substr(space + 1, gap - space - 1);
  const std::string_view name = line.substr(gap + 2);
  // A fingerprint is three decimal sums run together, so even three zeros take 3 digits.
  if (fingerprint.size() < kMinFingerprint ||
      fingerprint.size() > kMaxFingerprint || !IsDigits(fingerprint) ||
      !IsDigits(size) || name.empty()) {
    return std::nullopt;
  }
  // IsDigits has already ruled out a minus sign, which from_chars would accept; what can still
  // fail here is a number too large for the field.
  const auto [end, fault] =
      std::from_chars(size.data(), size.data() + size.size(), parsed.size);
  if (fault != std::errc() || end != size.data() + size.size()) {
    return std::nullopt;
  }
  parsed.fingerprint = fingerprint;
  if (!parsed.escaped) {
    parsed.name = name;
    return parsed;
  }
  std::optional<std::string> plain = Unescape(name, head_only);
  // The result is empty only when a cut line ends right after the name's first backslash.
  if (!plain || plain->empty()) return std::nullopt;
  parsed.name = std::move(*plain);
  return parsed;
}

std::string_view AuditWord(AuditChange change) {
  // Indexed by the enumerator's value, so the order must follow AuditChange.
  static constexpr std::string_view kWords[] = {"changed", "new", "moved",
                                                "missing"};
  return kWords[static_cast<int>(change)];
}

void AppendAuditLine(std::string& out, const AuditLine& line, bool escape,
                     char end) {
  std::size_t start = out.size();
  out.append(AuditWord(line.change)).append("  ");
  AppendName(out, start, line.name, escape);
  out.push_back(end);
  if (line.change != AuditChange::kMoved) return;
  // The old name gets a line of its own, and a mark only if it needs one itself, so the start is
  // taken again.
  start = out.size();
  out.append("from  ");
  AppendName(out, start, line.old_name, escape);
  out.push_back(end);
}

}  // namespace quickfp
