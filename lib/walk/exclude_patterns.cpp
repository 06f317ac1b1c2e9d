// The names a walk leaves out: shell patterns, as fnmatch(3) matches them.
#include <quickfp/exclude_patterns.h>
#include <quickfp/name_messages.h>

#include "utf8_char.h"

namespace quickfp {

namespace {

// True when the ASCII `code` is of the class named `name` ("alpha", ...);
// an unknown name matches nothing.
bool InClass(std::string_view name, char32_t code) {
  if (code > 0x7F) return false;
  const auto c = static_cast<char>(code);
  const bool upper = c >= 'A' && c <= 'Z';
  const bool lower = c >= 'a' && c <= 'z';
  const bool digit = c >= '0' && c <= '9';
  const bool print = c >= 0x20 && c < 0x7F;
  const bool alnum = upper || lower || digit;
  if (name == "alpha") return upper || lower;
  if (name == "alnum") return alnum;
  if (name == "digit") return digit;
  if (name == "upper") return upper;
  if (name == "lower") return lower;
  if (name == "space") return c == ' ' || (c >= '\t' && c <= '\r');
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "punct") return print && c != ' ' && !alnum;
  if (name == "print") return print;
  if (name == "graph") return print && c != ' ';
  if (name == "cntrl") return !print;
  if (name == "xdigit") {
    return digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return false;
}

// Matches the bracket expression at `pattern[at]` ('[') against `code`.
// Returns the length of the expression, or 0 when it has no closing ']'
// (the '[' is then a plain character); `matched` tells the outcome.
std::size_t MatchBracket(std::string_view pattern, std::size_t at,
                         char32_t code, bool escape, bool& matched) {
  std::size_t p = at + 1;
  bool negated = false;
  if (p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^')) {
    negated = true;
    ++p;
  }
  bool in_set = false;
  bool first = true;
  while (p < pattern.size()) {
    if (pattern[p] == ']' && !first) {
      // '/' is in no set of a pattern matched component by component.
      matched = code != '/' && in_set != negated;
      return p + 1 - at;
    }
    first = false;
    if (pattern.substr(p, 2) == "[:") {
      const std::size_t end = pattern.find(":]", p + 2);
      if (end != std::string_view::npos) {
        in_set = in_set || InClass(pattern.substr(p + 2, end - p - 2), code);
        p = end + 2;
        continue;
      }
    }
    if (escape && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
    const Utf8Char low = Utf8CharAt(pattern, p);
    p += low.length;
    char32_t high = low.code;
    if (p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']') {
      ++p;
      if (escape && pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
      const Utf8Char end = Utf8CharAt(pattern, p);
      p += end.length;
      high = end.code;
    }
    if (code >= low.code && code <= high) in_set = true;
  }
  return 0;
}

// True when `text` has none of the characters that make a pattern more
// than plain text.
bool IsPlain(std::string_view text) {
  return text.find_first_of("*?[\\") == std::string_view::npos;
}

// Drops `/` at both ends of `text`.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view text,
                    bool escape) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t p = 0;
  std::size_t t = 0;
  // Where the last '*' was, and where in `text` it now ends: a mismatch
  // lets it take one character more. One is enough: '*' never takes a
  // '/', and the components between them are matched in turn.
  std::size_t star_p = none;
  std::size_t star_t = 0;
  for (;;) {
    if (p < pattern.size()) {
      if (pattern[p] == '*') {
        while (p < pattern.size() && pattern[p] == '*') ++p;
        star_p = p;
        star_t = t;
        continue;
      }
      if (t < text.size()) {
        const Utf8Char c = Utf8CharAt(text, t);
        if (pattern[p] == '?') {
          if (c.code != '/') {
            ++p;
            t += c.length;
            continue;
          }
        } else {
          bool matched = false;
          const std::size_t bracket =
              pattern[p] == '['
                  ? MatchBracket(pattern, p, c.code, escape, matched)
                  : 0;
          if (bracket != 0) {
            if (matched) {
              p += bracket;
              t += c.length;
              continue;
            }
          } else {
            std::size_t q = p;
            if (escape && pattern[q] == '\\' && q + 1 < pattern.size()) ++q;
            const Utf8Char want = Utf8CharAt(pattern, q);
            if (want.code == c.code) {
              p = q + want.length;
              t += c.length;
              continue;
            }
          }
        }
      }
    } else if (t == text.size()) {
      return true;
    }
    if (star_p == none || star_t == text.size()) return false;
    const Utf8Char taken = Utf8CharAt(text, star_t);
    if (taken.code == '/') return false;
    star_t += taken.length;
    t = star_t;
    p = star_p;
  }
}

bool ExcludePatterns::Matches(const Pattern& pattern, std::string_view text) {
  const std::string_view plain = pattern.plain;
  switch (pattern.form) {
    case Form::kPlain:
      return text == plain;
    case Form::kEnding:
      // '*' takes no '/'.
      return text.ends_with(plain) &&
             text.find('/') >= text.size() - plain.size();
    case Form::kStart:
      return text.starts_with(plain) &&
             text.find('/', plain.size()) == std::string_view::npos;
    case Form::kShell:
      break;
  }
  return MatchesPattern(pattern.text, text, pattern.escape);
}

void ExcludePatterns::Add(std::string_view pattern, bool escape) {
  std::string text(pattern);
  if (!escape) {
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  }
  const bool directories_only = !text.empty() && text.back() == '/';
  const std::string_view trimmed = Trimmed(text);
  const bool whole_path = trimmed.find('/') != std::string_view::npos ||
                          (!text.empty() && text.front() == '/');
  Form form = Form::kShell;
  std::string_view plain;
  const auto plain_part = [&](std::string_view part) {
    return IsPlain(part) ||
           (!escape && part.find_first_of("*?[") == std::string_view::npos);
  };
  if (plain_part(trimmed)) {
    form = Form::kPlain, plain = trimmed;
  } else if (trimmed.starts_with('*') && plain_part(trimmed.substr(1))) {
    form = Form::kEnding, plain = trimmed.substr(1);
  } else if (trimmed.ends_with('*') &&
             plain_part(trimmed.substr(0, trimmed.size() - 1))) {
    form = Form::kStart, plain = trimmed.substr(0, trimmed.size() - 1);
  }
  patterns_.push_back({std::string(trimmed), whole_path, directories_only,
                       escape, form, std::string(plain), std::string(pattern)});
  directory_patterns_ = directory_patterns_ || directories_only;
}

bool ExcludePatterns::Excludes(std::string_view path, bool is_directory) const {
  const std::size_t slash = path.rfind('/');
  const std::string_view last =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (const Pattern& pattern : patterns_) {
    if (pattern.directories_only && !is_directory) continue;
    if (Matches(pattern, pattern.whole_path ? path : last)) {
      // Read first, so that the threads of a walk write it once.
      const std::atomic_ref<bool> matched(pattern.matched);
      if (!matched.load(std::memory_order_relaxed)) {
        matched.store(true, std::memory_order_relaxed);
      }
      return true;
    }
  }
  return false;
}

std::vector<std::string> ExcludePatterns::Unmatched() const {
  std::vector<std::string> unmatched;
  for (const Pattern& pattern : patterns_) {
    if (!std::atomic_ref<bool>(pattern.matched)
             .load(std::memory_order_relaxed)) {
      unmatched.push_back(pattern.given);
    }
  }
  return unmatched;
}

std::string ExcludePatterns::UnmatchedNote(std::string_view pattern) {
  std::string shown = ShownNameOf(pattern);
  // Quoted all the same: most often the pattern spelled the operand's name.
  if (shown == pattern) shown = "'" + std::string(pattern) + "'";
  return "--exclude=" + shown + " matched nothing";
}

}  // namespace quickfp
