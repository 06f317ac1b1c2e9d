// The lines of qfpsum's lists: "FINGERPRINT SIZE  NAME", written and read.
#include "sum_line.h"

#include <algorithm>
#include <charconv>

namespace quickfp {

namespace {

// Turns a fingerprint, size and name into one text line and reads such a line back. AppendSumLine
// builds the line at the end of the caller's buffer and tells AppendName where it began, since a
// name that needs escaping also puts a backslash before the whole line. ParseSumLine takes that
// backslash as its cue to undo the escapes, and returns nothing for a line that breaks the form.
constexpr std::size_t kMinFingerprint = 3;
constexpr std::size_t kMaxFingerprint = 18;

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

void AppendName(std::string& out, std::size_t line_start, std::string_view name,
                bool escape) {
  // A loop, not find_first_of, which costs a call of memchr for each byte.
  if (!escape || std::none_of(name.begin(), name.end(),
                              [](char c) { return c == '\\' || c == '\n'; })) {
    out.append(name);
    return;
  }
  // Goes in before the fingerprint already written: 123, 45 and the name a\b give \123 45  a\\b.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(line_start), '\\');
  for (char c : name) {
    if (c == '\\') {
      out.append("\\\\");
    } else if (c == '\n') {
      out.append("\\n");
    } else {
      out.push_back(c);
    }
  }
}

void AppendSumLine(std::string& out, std::string_view fingerprint,
                   std::int64_t size, std::string_view name, bool escape) {
  const std::size_t line_start = out.size();
  out.append(fingerprint);
  out.push_back(' ');
  // Twenty characters hold the longest int64_t, -9223372036854775808, so to_chars cannot run out
  // of room.
  char digits[20];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
  out.append("  ");
  AppendName(out, line_start, name, escape);
  out.push_back('\n');
}

std::optional<SumLine> ParseSumLine(std::string_view line, bool escape) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  SumLine parsed;
  if (escape && !line.empty() && line.front() == '\\') {
    parsed.escaped = true;
    line.remove_prefix(1);
  }
  const std::size_t space = line.find(' ');
  // With no space found, space + 1 wraps to 0 and the test below still refuses the line. In "123
  // 45  a  b" space is 3 and gap is 6, so the size is "45" and the name keeps its own double
  // space.
  const std::size_t gap = line.find("  ", space + 1);
  if (space == std::string_view::npos || gap == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view fingerprint = line.substr(0, space);
  const std::string_view size = line.substr(space + 1, gap - space - 1);
  const std::string_view name = line.substr(gap + 2);
  if (fingerprint.size() < kMinFingerprint ||
      fingerprint.size() > kMaxFingerprint || !IsDigits(fingerprint) ||
      !IsDigits(size) || name.empty()) {
    return std::nullopt;
  }
  const auto [end, fault] =
      std::from_chars(size.data(), size.data() + size.size(), parsed.size);
  // Digits alone can still overflow: 9223372036854775808 is refused here.
  if (fault != std::errc() || end != size.data() + size.size()) {
    return std::nullopt;
  }
  parsed.fingerprint = fingerprint;
  if (!parsed.escaped) {
    parsed.name = name;
    return parsed;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      parsed.name.push_back(name[i]);
      continue;
    }
    // A backslash needs a partner, so one that ends the name refuses the line.
    if (++i == name.size()) return std::nullopt;
    if (name[i] == '\\') {
      parsed.name.push_back('\\');
    } else if (name[i] == 'n') {
      parsed.name.push_back('\n');
    } else {
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace quickfp
