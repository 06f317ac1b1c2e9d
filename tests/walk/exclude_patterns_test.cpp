// The patterns of --exclude: fnmatch(3)'s matching, and what each pattern is
// matched against.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <quickfp/exclude_patterns.h>

#include <string>
#include <vector>

namespace quickfp {
namespace {

// Checks pattern matching at two levels: MatchesPattern on one text, and ExcludePatterns, which
// picks the part of a path that a pattern is held against. The table below carries no verdicts:
// the system's fnmatch gives them as the test runs, and both levels must agree with it. The later
// tests state their own answers for escapes, UTF-8, stray bytes and the slashes that place a
// pattern in the tree.
struct MatchCase {
  const char* pattern;
  const char* text;
};

// Patterns and names in ASCII that fnmatch(3) with FNM_PATHNAME answers,
// which MatchesPattern must answer alike.
const std::vector<MatchCase> kMatchCases = {
    {"*.o", "a.o"},
    {"*.o", "a.c"},
    {"*.o", ".o"},
    {"*", ""},
    {"*", "a/b"},
    {"a*b", "ab"},
    {"a*b", "axxb"},
    {"a*b", "a/b"},
    {"a*b*c", "abXbc"},
    {"a*b*c", "abXbcX"},
    {"*a*a*a", "aaaaaab"},
    {"*/b", "a/b"},
    {"*/b", "a/c/b"},
    {"a/*/c", "a/x/c"},
    {"a/*/c", "a/x/y/c"},
    {"a?c", "abc"},
    {"a?c", "a/c"},
    {"a?c", "ac"},
    {"[ab]x", "bx"},
    {"[!ab]x", "bx"},
    {"[^ab]x", "cx"},
    {"[a-c]", "b"},
    {"[a-c]", "d"},
    {"[]]", "]"},
    {"[!]]", "a"},
    {"[a-]", "-"},
    {"[[:digit:]]*", "7up"},
    {"[[:upper:]]", "a"},
    {"[[:alpha:][:digit:]]", "5"},
    {"[[:space:]]", " "},
    {"[[:punct:]]", "."},
    {"[abc", "[abc"},
    {"[abc", "a"},
    {"\\*", "*"},
    {"\\*", "x"},
    {"a\\?", "a?"},
    {"[\\]]", "]"},
    {"a[/]b", "a/b"},
    {"*.tar.*", "x.tar.gz"},
    {"**", "abc"},
    {"*x", "x"},
    {"*?", ""},
    {"core", "core"},
    {"core", "cores"},
    {"*~", "file~"},
    {"cache/*", "cache/a"},
    {"cache/*", "cache/a/b"},
    {"cache/*", "cache/"},
    {"cache/*", "cachex/a"},
    {"*/x", "a/x"},
    {"*/x", "a/b/x"},
    {".git", ".git"},
    {".git", ".gitx"},
    {"*", "a"},
};

TEST(MatchesPatternTest, AnswersAsFnmatchWithPathnames) {
  for (const MatchCase& c : kMatchCases) {
    const bool expected = ::fnmatch(c.pattern, c.text, FNM_PATHNAME) == 0;
    EXPECT_EQ(MatchesPattern(c.pattern, c.text), expected)
        << "'" << c.pattern << "' on '" << c.text << "'";
    // As an --exclude pattern, where it is matched against the same text.
    const std::string_view pattern = c.pattern;
    const std::string_view text = c.text;
    const bool whole_path = pattern.find('/') != std::string_view::npos;
    // A pattern with a slash is held against the whole path, one without against the last
    // component, so the answers compare only when both or neither have one. "*" on "a/b" is left
    // out: fnmatch refuses it, as a star stops at a slash, but Excludes would match "b".
    if (whole_path == (text.find('/') != std::string_view::npos) &&
        !pattern.starts_with('/') && !pattern.ends_with('/') && !text.empty()) {
      ExcludePatterns patterns;
      patterns.Add(pattern);
      EXPECT_EQ(patterns.Excludes(text, false), expected)
          << "--exclude='" << pattern << "' on '" << text << "'";
    }
  }
}

TEST(MatchesPatternTest, TakesABackslashPlainlyWithoutEscapes) {
  EXPECT_TRUE(MatchesPattern("a\\b", "a\\b", false));
  EXPECT_FALSE(MatchesPattern("a\\b", "ab", false));
  // With escapes on, the backslash quotes the b and stands for no character itself, so the pattern
  // matches two characters, not three.
  EXPECT_TRUE(MatchesPattern("a\\b", "ab", true));
}

TEST(MatchesPatternTest, TakesAUtf8SequenceAsOneCharacter) {
  EXPECT_TRUE(MatchesPattern("?", "\xC3\xA9"));
  EXPECT_FALSE(MatchesPattern("??", "\xC3\xA9"));
  // The ends of a range are whole characters: U+00E9 lies between U+00E0 and U+00FF.
  EXPECT_TRUE(MatchesPattern("[\xC3\xA0-\xC3\xBF]", "\xC3\xA9"));
  EXPECT_FALSE(MatchesPattern("[!\xC3\xA9]", "\xC3\xA9"));
  EXPECT_TRUE(MatchesPattern("?\xF0\x9F\x98\x80?",
                             "a\xF0\x9F\x98\x80"
                             "b"));
}

TEST(MatchesPatternTest, CountsAStrayByteAsOneCharacter) {
  EXPECT_TRUE(MatchesPattern("a?b",
                             "a\xFF"
                             "b"));
  EXPECT_TRUE(MatchesPattern("*\xE9", "caf\xE9"));
  // The two bytes of U+00E9 make one character and the stray 0xFF a second, one too many for the
  // pattern.
  EXPECT_FALSE(MatchesPattern("?", "\xC3\xA9\xFF"));
}

TEST(ExcludePatternsTest, MatchesTheLastComponentOrTheWholePath) {
  ExcludePatterns patterns;
  for (const char* pattern : {"*.o", "build/", "/top", "docs/*.tmp", ".git"}) {
    patterns.Add(pattern);
  }
  struct Case {
    const char* path;
    bool is_directory;
    bool excluded;
  };
  // The slash ending "build/" limits it to folders, at any depth; the one opening "/top" ties it
  // to the root. An inner slash ties too, so "sub/docs/x.tmp" stays, as does "docs/sub/x.tmp",
  // where the star would have to cross a slash.
  const Case cases[] = {
      {"a.o", false, true},
      {"deep/down/a.o", false, true},
      {"a.c", false, false},
      {"build", true, true},
      {"sub/build", true, true},
      {"build", false, false},
      {"top", false, true},
      {"sub/top", false, false},
      {"docs/x.tmp", false, true},
      {"docs/sub/x.tmp", false, false},
      {"sub/docs/x.tmp", false, false},
      {".git", true, true},
      {"sub/.git", true, true},
      {".github", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(patterns.Excludes(c.path, c.is_directory), c.excluded) << c.path;
  }
}

TEST(ExcludePatternsTest, TakesBackslashesAsSeparatorsOnRequest) {
  ExcludePatterns patterns;
  // Passing false turns the backslash into a separator, so this pattern has an inner slash and
  // needs the whole path.
  patterns.Add("docs\\*.tmp", false);
  EXPECT_TRUE(patterns.Excludes("docs/x.tmp", false));
  EXPECT_FALSE(patterns.Excludes("x.tmp", false));
  EXPECT_TRUE(ExcludePatterns().empty());
  EXPECT_FALSE(patterns.empty());
}

}  // namespace
}  // namespace quickfp
