// qfpsum's command line: GNU's rules for options, values and operands.
#include "sum_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quickfp {
namespace {

// Turns word lists into native strings, parses them and checks the resulting options or the exact
// error text. The tests go from the accepted spellings to the rules of order: operands among
// options, the last of three rival options winning, and --help or --version ending the reading.
// The final table holds the error messages, so a new or renamed long option may change its lists
// of possibilities.
std::vector<NativeString> Natives(const std::vector<std::string>& words) {
  std::vector<NativeString> texts;
  texts.reserve(words.size());
  for (const std::string& word : words) texts.push_back(ToNative(word));
  return texts;
}

ParsedOptions Parse(const std::vector<std::string>& words,
                    bool options_before_operands = false) {
  // The views below point into this vector, so it has to stay in place until the parse has
  // returned.
  const std::vector<NativeString> texts = Natives(words);
  const std::vector<NativeStringView> args(texts.begin(), texts.end());
  return ParseSumOptions(args, options_before_operands);
}

TEST(ParseSumOptions, TakesEveryOptionInItsForms) {
  // One dash may carry several letters, here r, 0 and c, and a value may follow its letter
  // directly, as in -j4.
  const ParsedOptions parsed =
      Parse({"-r0c", "--files-from=list", "--quiet", "-j4"});
  ASSERT_EQ(parsed.error, "");
  const SumOptions& options = parsed.options;
  EXPECT_TRUE(options.recursive && options.null_separated && options.check &&
              options.quiet);
  EXPECT_EQ(options.files_from, ToNative("list"));
  EXPECT_EQ(options.jobs, 4u);
  EXPECT_EQ(Parse({"-j", "7"}).options.jobs, 7u);
  EXPECT_EQ(Parse({"--jobs", "8"}).options.jobs, 8u);
  EXPECT_EQ(Parse({"--jobs=9"}).options.jobs, 9u);
  // The largest number of jobs taken; 1025 is refused in the table of faults.
  EXPECT_EQ(Parse({"-j1024"}).options.jobs, 1024u);
  EXPECT_EQ(Parse({"--files-from", "-"}).options.files_from, ToNative("-"));
  // Any prefix of a long option that names it alone.
  EXPECT_TRUE(Parse({"--rec"}).options.recursive);
  EXPECT_TRUE(Parse({"--he"}).options.help);
  EXPECT_TRUE(Parse({"--version"}).options.version);
  // These are the shortest prefixes that tell --status from --strict, as --st fits both and is
  // refused. A single i is enough in the next lines, since one long option alone begins with it.
  EXPECT_TRUE(Parse({"--sta"}).options.status_only);
  EXPECT_TRUE(Parse({"--str"}).options.strict);
  EXPECT_TRUE(Parse({"--i"}).options.ignore_missing);
  EXPECT_TRUE(Parse({"--fi", "l"}).options.files_from);
  // md5sum's check options.
  const ParsedOptions check = Parse(
      {"-cwz", "--ignore-missing", "--strict", "--status", "--zero", "--warn"});
  // In this line --status comes after the w of -cwz and takes its place, but --warn is the last
  // word, so warn is set in the end.
  ASSERT_EQ(check.error, "");
  EXPECT_TRUE(check.options.check && check.options.warn && check.options.zero &&
              check.options.ignore_missing && check.options.strict);
  EXPECT_TRUE(Parse({"-w"}).options.warn);
  EXPECT_TRUE(Parse({"-z"}).options.zero);
  // Names relative to a root, and each -C in the order given.
  const ParsedOptions rooted =
      Parse({"-Ca", "--rel", "-C", "b", "--directory=c", "--dir", "d"});
  ASSERT_EQ(rooted.error, "");
  EXPECT_TRUE(rooted.options.relative);
  // Four spellings of one option: value attached, value as the next word, value after an equals
  // sign, and a prefix with the value as the next word. Each adds to the list instead of replacing
  // what was there.
  EXPECT_EQ(rooted.options.directories, Natives({"a", "b", "c", "d"}));
  // The audit, the walk's selection and the progress line.
  const ParsedOptions walk = Parse({"-rxL", "--audit", "saved", "--exclude=*.o",
                                    "--ex", ".git", "--progress"});
  ASSERT_EQ(walk.error, "");
  EXPECT_TRUE(walk.options.one_file_system && walk.options.follow &&
              walk.options.progress);
  EXPECT_EQ(walk.options.audit, ToNative("saved"));
  // Like the directories, repeated patterns add up in the order given, whichever way the value is
  // written.
  EXPECT_EQ(walk.options.excludes,
            (std::vector<NativeString>{ToNative("*.o"), ToNative(".git")}));
  EXPECT_EQ(Parse({"--au=l"}).options.audit, ToNative("l"));
  EXPECT_TRUE(Parse({"--one"}).options.one_file_system);
  EXPECT_TRUE(Parse({"--fo"}).options.follow);
  EXPECT_TRUE(Parse({"--pro"}).options.progress);
}

// A lone "-" is an operand, and options are still read after operands. The first "--" is dropped
// and turns the rest into operands, so -c and --jobs=2 end up as file names and check stays off.
TEST(ParseSumOptions, KeepsOperandsInOrderAmongOptions) {
  const ParsedOptions parsed =
      Parse({"a", "-r", "-", "b", "--", "-c", "--jobs=2"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_TRUE(parsed.options.recursive);
  EXPECT_FALSE(parsed.options.check);
  EXPECT_EQ(
      parsed.options.files,
      (std::vector<NativeString>{ToNative("a"), ToNative("-"), ToNative("b"),
                                 ToNative("-c"), ToNative("--jobs=2")}));
}

TEST(ParseSumOptions, EndsOptionsAtTheFirstOperandWhenAskedTo) {
  // As getopt_long with POSIXLY_CORRECT set: "-" and "--" after the first
  // operand are operands too.
  const ParsedOptions posix = Parse({"-c", "a", "-r", "--", "-", "--x"}, true);
  ASSERT_EQ(posix.error, "");
  EXPECT_TRUE(posix.options.check);
  EXPECT_FALSE(posix.options.recursive);
  // Once "a" is met, the words after it are kept as they are, "--" included, whereas a "--" that
  // ends the options is dropped.
  EXPECT_EQ(posix.options.files, Natives({"a", "-r", "--", "-", "--x"}));
  // The lone "-" counts as the first operand, so the -c after it is a name.
  const ParsedOptions dash = Parse({"-", "-c"}, true);
  EXPECT_FALSE(dash.options.check);
  EXPECT_EQ(dash.options.files, Natives({"-", "-c"}));
  // Before the first operand, options are read as ever.
  EXPECT_EQ(Parse({"--bogus", "a"}, true).error,
            "unrecognized option '--bogus'");
  // The same kind of line without the flag: -r is read although it follows an operand, and "--"
  // disappears.
  const ParsedOptions mixed = Parse({"a", "-r", "--", "-c"});
  EXPECT_TRUE(mixed.options.recursive);
  EXPECT_EQ(mixed.options.files, Natives({"a", "-c"}));
}

// Each of the three clears the other two, so at most one is set after a parse. The place of the
// letter counts in a bundle too, as with the w in -cw. --strict stands outside the group and
// leaves --quiet alone.
TEST(ParseSumOptions, LastOfWarnQuietAndStatusWins) {
  struct Case {
    std::vector<std::string> words;
    bool warn, quiet, status;
  };
  const Case cases[] = {
      {{"-w", "--quiet"}, false, true, false},
      {{"--quiet", "-w"}, true, false, false},
      {{"--status", "-w"}, true, false, false},
      {{"-w", "--status"}, false, false, true},
      {{"--status", "--quiet"}, false, true, false},
      {{"--quiet", "--status"}, false, false, true},
      {{"--status", "--quiet", "-cw"}, true, false, false},
      {{"--strict", "--quiet"}, false, true, false},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = Parse(c.words);
    SCOPED_TRACE(testing::PrintToString(c.words));
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.warn, c.warn);
    EXPECT_EQ(parsed.options.quiet, c.quiet);
    EXPECT_EQ(parsed.options.status_only, c.status);
  }
}

TEST(ParseSumOptions, ActsOnHelpAndVersionWhereTheyStand) {
  // What follows the first --help or --version is not read.
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--help", "--bogus"},
                                             {"--he", "-j", "0"},
                                             {"--help", "--version"},
                                             {"-r", "--help", "-y"}}) {
    const ParsedOptions parsed = Parse(words);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(words);
    EXPECT_TRUE(parsed.options.help && !parsed.options.version);
  }
  // The mirror case: --version comes first, so neither --help nor the unknown option after it has
  // an effect.
  const ParsedOptions version = Parse({"--version", "--help", "--bogus"});
  EXPECT_EQ(version.error, "");
  EXPECT_TRUE(version.options.version && !version.options.help);
  // What stands before it is read, faults included.
  EXPECT_EQ(Parse({"--bogus", "--help"}).error,
            "unrecognized option '--bogus'");
  EXPECT_EQ(Parse({"-y", "--version"}).error, "invalid option -- 'y'");
}

TEST(ParseSumOptions, NamesTheFaultOfABadCommandLine) {
  // An ambiguous option is quoted as typed, its value included, but a refused value names the full
  // option, so --ch=yes is reported as --check. The name in "--=x" is empty and thus a prefix of
  // every long option, which is why all of them are listed, in a fixed order. In a bundle only the
  // letter at fault is named: y for -ry.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--foo"}, "unrecognized option '--foo'"},
      {{"--foo=1"}, "unrecognized option '--foo=1'"},
      {{"-y"}, "invalid option -- 'y'"},
      {{"-ry"}, "invalid option -- 'y'"},
      {{"-j"}, "option requires an argument -- 'j'"},
      {{"--jobs"}, "option '--jobs' requires an argument"},
      {{"--files-from"}, "option '--files-from' requires an argument"},
      {{"--check=yes"}, "option '--check' doesn't allow an argument"},
      {{"--ch=yes"}, "option '--check' doesn't allow an argument"},
      {{"--st"},
       "option '--st' is ambiguous; possibilities: '--status' '--strict'"},
      {{"--s=1"},
       "option '--s=1' is ambiguous; possibilities: '--status' '--strict'"},
      {{"--=x"},
       "option '--=x' is ambiguous; possibilities: '--recursive' "
       "'--relative' '--directory' '--files-from' '--null' '--jobs' '--zero' "
       "'--json' '--check' '--audit' '--update' "
       "'--exclude' '--one-file-system' '--follow' '--progress' "
       "'--ignore-missing' '--quiet' '--status' '--strict' '--warn' "
       "'--help' '--version'"},
      {{"--f"},
       "option '--f' is ambiguous; possibilities: '--files-from' "
       "'--follow'"},
      {{"--audit"}, "option '--audit' requires an argument"},
      {{"--exclude"}, "option '--exclude' requires an argument"},
      {{"--progress=1"}, "option '--progress' doesn't allow an argument"},
      {{"-rwq"}, "invalid option -- 'q'"},
      {{"-zj"}, "option requires an argument -- 'j'"},
      {{"-j", "0"}, "invalid number of jobs: '0'"},
      {{"-j", "1025"}, "invalid number of jobs: '1025'"},
      {{"-jx"}, "invalid number of jobs: 'x'"},
      {{"--jobs=4k"}, "invalid number of jobs: '4k'"},
      {{"--jobs=99999999999"}, "invalid number of jobs: '99999999999'"},
  };
  // A job count must be a whole number from 1 to 1024 with nothing after it, so 4k is refused, and
  // 99999999999, too large for 32 bits, is reported with its digits as typed.
  for (const auto& [words, error] : cases) {
    EXPECT_EQ(Parse(words).error, error) << testing::PrintToString(words);
  }
}

}  // namespace
}  // namespace quickfp
