// The names a walk leaves out: shell patterns, as fnmatch(3) matches them.
#ifndef QUICKFP_EXCLUDE_PATTERNS_H_
#define QUICKFP_EXCLUDE_PATTERNS_H_

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace quickfp {

/// True when `text` matches the shell pattern `pattern` as fnmatch(3) with
/// FNM_PATHNAME matches it in a UTF-8 locale: `*` any characters but `/`,
/// `?` one character but `/`, `[...]` one of a set (`!` or `^` first
/// negates it; ranges, and classes such as `[:digit:]` for ASCII), and,
/// with `escape`, a backslash makes the next character plain. A character
/// is a valid UTF-8 sequence, or a byte that is none.
bool MatchesPattern(std::string_view pattern, std::string_view text,
                    bool escape = true);

/// The patterns of --exclude: one without a `/` on the last component, as
/// rsync and tar match theirs; one with a `/` on the path below the folder
/// walked, from its start.
class ExcludePatterns {
 public:
  /// Adds `pattern`: one with a `/` before its last character is matched
  /// against the whole relative path (a `/` first is dropped), one without
  /// against the last component only; one ending in `/` matches directories
  /// only. With `escape` false, a backslash is a separator, as on Windows.
  void Add(std::string_view pattern, bool escape = true);

  /// True when no pattern was added.
  // Named as the standard containers name theirs.
  // NOLINTNEXTLINE(readability-identifier-naming)
  bool empty() const { return patterns_.empty(); }

  /// True when a pattern matches directories only, so that Excludes must be
  /// told whether an entry is one.
  // In lower case, as accessors are.
  // NOLINTNEXTLINE(readability-identifier-naming)
  bool has_directory_patterns() const { return directory_patterns_; }

  /// True when the entry at `path` (relative to the walk's root, components
  /// separated by `/`, no `/` first or last) is left out. Each pattern that
  /// matches is marked so; any thread may call it.
  bool Excludes(std::string_view path, bool is_directory) const;

  /// The patterns, as they were added, that have matched nothing so far.
  std::vector<std::string> Unmatched() const;

  /// The note of a pattern of Unmatched() (without the program's name):
  /// "--exclude=PATTERN matched nothing", the pattern shown as messages
  /// show names, and in single quotes where it needs none.
  static std::string UnmatchedNote(std::string_view pattern);

 private:
  // How a pattern is matched: most are a plain name, or '*' and a plain
  // ending or a plain start and '*', which need no full match.
  enum class Form { kPlain, kEnding, kStart, kShell };
  struct Pattern {
    std::string text;
    bool whole_path;
    bool directories_only;
    bool escape;
    Form form;
    std::string plain;  // the plain part, for all forms but kShell
    std::string given;  // as it was added
    // Set, through an atomic_ref, by the first Excludes it matches in.
    alignas(std::atomic_ref<bool>::required_alignment) mutable bool matched =
        false;
  };
  static bool Matches(const Pattern& pattern, std::string_view text);
  std::vector<Pattern> patterns_;
  bool directory_patterns_ = false;
};

}  // namespace quickfp

#endif  // QUICKFP_EXCLUDE_PATTERNS_H_
