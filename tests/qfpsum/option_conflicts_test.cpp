// The combinations of qfpsum's options that make no sense, and those that do.
#include "option_conflicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quickfp {
namespace {

// Feeds command lines through ParseSumOptions and hands the options to Conflict, which answers
// with the text of the first clash, or an empty string when there is none. One table holds
// combinations that must pass, the other those that must be refused, with the exact message. A
// word list that does not even parse fails on its own check, so a parse error cannot pass for a
// missing conflict.
std::string ConflictOf(const std::vector<std::string>& words) {
  std::vector<NativeString> texts;
  texts.reserve(words.size());
  for (const std::string& word : words) texts.push_back(ToNative(word));
  // The views refer to the characters held in texts, so they are taken only once it is full, and
  // texts has to outlive the parse.
  const std::vector<NativeStringView> args(texts.begin(), texts.end());
  const ParsedOptions parsed = ParseSumOptions(args);
  EXPECT_EQ(parsed.error, "");
  return Conflict(parsed.options);
}

// The name is given without its dashes: "warn" yields "the --warn option is meaningful only when
// verifying fingerprints", also where the command line said -w.
std::string OnlyVerifying(const std::string& option) {
  return "the --" + option +
         " option is meaningful only when verifying fingerprints";
}

TEST(Conflict, TakesWhatMakesSense) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{
           {"a"},
           {"-c", "--ignore-missing", "--strict", "-w", "list"},
           {"--audit=list", "--quiet", "a"},
           {"--audit=list", "--status", "a"},
           {"--files-from=names", "-0"},
           {"-r", "-x", "-L", "--exclude=*.o", "."},
       }) {
    EXPECT_EQ(ConflictOf(words), "") << words.front();
  }
}

TEST(Conflict, NamesTheFirstOptionOutOfItsPlace) {
  struct Case {
    std::vector<std::string> words;
    std::string conflict;
  };
  // The order of the words does not decide which option is named: --strict before -w still gives
  // warn. With -w and then --status the parser has already dropped warn, so status is what is left
  // to report.
  const Case cases[] = {
      {{"--ignore-missing", "a"}, OnlyVerifying("ignore-missing")},
      {{"--quiet", "a"}, OnlyVerifying("quiet")},
      {{"--status", "a"}, OnlyVerifying("status")},
      {{"--strict", "a"}, OnlyVerifying("strict")},
      {{"-w", "a"}, OnlyVerifying("warn")},
      // A check's own options, not an audit's.
      {{"--audit=l", "-w", "a"}, OnlyVerifying("warn")},
      {{"--audit=l", "--ignore-missing", "a"}, OnlyVerifying("ignore-missing")},
      // In md5sum's order: --ignore-missing, then the one of -w, --quiet and
      // --status given, then --strict.
      {{"--strict", "-w", "a"}, OnlyVerifying("warn")},
      {{"--strict", "--status", "a"}, OnlyVerifying("status")},
      {{"-w", "--ignore-missing", "a"}, OnlyVerifying("ignore-missing")},
      {{"-w", "--status", "a"}, OnlyVerifying("status")},
      {{"-c", "-r", "l"},
       "--files-from and --recursive cannot be used with --check"},
      {{"-0", "a"}, "the --null option is meaningful only with --files-from"},
      {{"--files-from=n", "a"},
       "file operands cannot be combined with --files-from"},
      {{"-c", "--audit=l", "a"}, "--audit cannot be used with --check"},
      {{"--audit=-"},
       "standard input cannot be both the saved list and a file"},
      {{"--audit=-", "--files-from=-"},
       "standard input cannot be both the saved list and a file"},
      {{"-c", "-x", "l"},
       "--exclude, --follow and --one-file-system cannot be used with "
       "--check"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConflictOf(c.words), c.conflict) << c.words.front();
  }
}

}  // namespace
}  // namespace quickfp
