// qfpsum --help: its option lines made from the option table.
#include "help_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quickfp {
namespace {

// The whole text, as users and the manual know it.
constexpr std::string_view kHelp =
    "Usage: qfpsum [OPTION]... [FILE]...\n"
    "Print or check quickfp fingerprints of files: the sampled sums of each\n"
    "file's first 32765 bytes and its size, one line a file.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input; with -r and no\n"
    "FILE, walk the working directory, as grep -r does.\n"
    "\n"
    "  -r, --recursive       fingerprint the files below each directory\n"
    "      --relative        write each name found walking a FILE relative to\n"
    "                        it, and a FILE not walked by its last component\n"
    "  -C, --directory=DIR   change to DIR before anything is opened (each -C\n"
    "                        relative to the one before)\n"
    "      --files-from=LIST read the names from LIST, one a line (- for\n"
    "                        standard input)\n"
    "  -0, --null            with --files-from, names end in NUL, not newline\n"
    "  -j, --jobs=N          work in N threads (default: one a CPU)\n"
    "  -z, --zero            end each output line with NUL, not newline, and\n"
    "                        disable file name escaping\n"
    "      --json            print a JSON object a line (JSON Lines), "
    "failures\n"
    "                        included; -z then ends only the lists read\n"
    "  -c, --check           read fingerprints from the FILEs and check them\n"
    "      --audit=LIST      print how the files differ from the saved LIST:\n"
    "                        changed, new, moved (then from OLD), missing\n"
    "      --update          with --audit, rewrite LIST to the files as they\n"
    "                        are: the new list renamed over it, the old one\n"
    "                        kept whole if anything fails\n"
    "      --exclude=PATTERN leave out what the shell PATTERN matches: its\n"
    "                        last component, or its path below the folder\n"
    "                        walked where PATTERN holds a '/'\n"
    "  -x, --one-file-system with -r, stay on each folder's file system\n"
    "  -L, --follow          with -r, walk into links to folders too\n"
    "      --progress        show the progress on standard error, a terminal\n"
    "\n"
    "The following five options are useful only when checking (--quiet and\n"
    "--status also with --audit; of -w, --quiet and --status the last wins):\n"
    "      --ignore-missing  don't fail or report status for missing files\n"
    "      --quiet           don't print OK for each file that matches\n"
    "      --status          don't output anything, status code shows success\n"
    "      --strict          exit non-zero for improperly formatted lines\n"
    "  -w, --warn            warn about improperly formatted lines\n"
    "\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Each line is the fingerprint, a space, the size in bytes, two spaces and\n"
    "the name. The fingerprint is no digest: files that differ only past the\n"
    "first 32765 bytes, or in bytes it does not sample, check as OK.\n"
    "\n"
    "Exit status: 0 when every file was fingerprinted (or matched), 1 when "
    "one\n"
    "could not be, 2 for a command line that is not understood. With --audit:\n"
    "0 when nothing differs, 1 when something does, 2 after trouble.\n";

// Compares the whole text byte for byte, so a changed space, wrap or blank line fails as surely as
// a changed word. Adding or rewording an option in the real table means editing kHelp along with
// it.
TEST(HelpText, IsTheTextUsersKnow) { EXPECT_EQ(HelpText(), kHelp); }

// Passes a small table of its own, so the layout rules are checked apart from the real options and
// stay put when those change. Both searches look for a substring: the usage lines above the
// options and the closing paragraphs are left to the test of the whole text.
TEST(HelpText, LaysOutEachOptionOfATable) {
  // Each row brings one case: no letter ('\0'), a letter with an argument and a line break in the
  // description, a name too wide for the column, and then one row for each of the two later
  // sections. The rows already stand in section order, so nothing here shows what happens to a
  // table that mixes scopes.
  const OptionEntry table[] = {
      {"plain", '\0', "", "one line", OptionScope::kAny, nullptr, false,
       nullptr},
      {"lettered", 'l', "N", "first\nsecond", OptionScope::kAny, nullptr, false,
       nullptr},
      {"a-name-far-too-long", '\0', "VALUE", "after one space",
       OptionScope::kAny, nullptr, false, nullptr},
      {"checked", 'k', "", "in a check", OptionScope::kCheck, nullptr, false,
       nullptr},
      {"about", '\0', "", "and exit", OptionScope::kInformation, nullptr, false,
       nullptr},
  };
  // Worked widths: "  -l, --lettered=N" takes 18 columns and gets 6 spaces to reach 24, while
  // "--a-name-far-too-long=VALUE" after its 6 spaces of indent ends at 33, past the column, and
  // gets the single space.
  const std::string text = HelpText(table);
  // The text starts in column 24 on every line, or one space after a
  // longer option; sections apart, the check's under its heading.
  EXPECT_NE(text.find("      --plain           one line\n"
                      "  -l, --lettered=N      first\n"
                      "                        second\n"
                      "      --a-name-far-too-long=VALUE after one space\n"
                      "\n"
                      "The following five options"),
            std::string::npos)
      << text;
  // The heading is fixed wording, not built from the rows: it says "five" and names --quiet and
  // --status though this table has one check option and neither of those. The blank line before
  // "Each line is" shows that the last section is closed off too.
  EXPECT_NE(text.find("only when checking (--quiet and\n"
                      "--status also with --audit; of -w, --quiet and "
                      "--status the last wins):\n"
                      "  -k, --checked         in a check\n"
                      "\n"
                      "      --about           and exit\n"
                      "\nEach line is"),
            std::string::npos)
      << text;
}

// The heading of the check's options counts them.
TEST(HelpText, CountsTheOptionsOfACheck) {
  // Takes the real table here, since the number in the heading has to agree with the options users
  // get.
  const auto table = SumOptionTable();
  const auto checking =
      std::count_if(table.begin(), table.end(), [](const OptionEntry& option) {
        // Options that also work with --audit count as well, because the heading covers them and
        // says so of --quiet and --status.
        return option.scope == OptionScope::kCheck ||
               option.scope == OptionScope::kCheckOrAudit;
      });
  // A sixth check option makes this 6 and fails, even if its line was added to kHelp and the
  // heading forgotten in both places. Change the word in the heading, kHelp and this number
  // together.
  EXPECT_EQ(checking, 5) << "the heading in help_text.cpp says \"five\"";
}

// Checks the first line only, so whatever follows it can change freely.
TEST(VersionText, NamesTheProgramAndItsVersion) {
  // The macro must expand to a string literal, as it is joined to its neighbours at compile time.
  // The newline makes the match cover the whole version: with "1.2" expected, a text saying
  // "1.2.1" fails.
  EXPECT_TRUE(VersionText().starts_with(
      "qfpsum (quickfp) " QUICKFP_PROJECT_VERSION "\n"));
}

}  // namespace
}  // namespace quickfp
