// The texts of qfpsum --help and --version.
#include "help_text.h"

#include <string_view>

namespace quickfp {

namespace {

constexpr std::string_view kHead =
    "Usage: qfpsum [OPTION]... [FILE]...\n"
    "Print or check quickfp fingerprints of files: the sampled sums of each\n"
    "file's first 32765 bytes and its size, one line a file.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input; with -r and no\n"
    "FILE, walk the working directory, as grep -r does.\n"
    "\n";

// Before the options of a check.
constexpr std::string_view kCheckHead =
    "The following five options are useful only when checking (--quiet and\n"
    "--status also with --audit; of -w, --quiet and --status the last wins):\n";

// The statuses told here restate what ExitStatus decides, and have to change with it.
constexpr std::string_view kTail =
    "\n"
    "Each line is the fingerprint, a space, the size in bytes, two spaces and\n"
    "the name. The fingerprint is no digest: files that differ only past the\n"
    "first 32765 bytes, or in bytes it does not sample, check as OK.\n"
    "\n"
    "Exit status: 0 when every file was fingerprinted (or matched), 1 when "
    "one\n"
    "could not be, 2 for a command line that is not understood. With --audit:\n"
    "0 when nothing differs, 1 when something does, 2 after trouble.\n";

// Where the help of an option starts on its line, and on the next.
constexpr std::size_t kHelpColumn = 24;

// The section of --help an option is listed in.
int SectionOf(OptionScope scope) {
  // Without a default, a compiler can warn of a scope that was given no section.
  switch (scope) {
    case OptionScope::kAny:
      return 0;
    case OptionScope::kCheck:
    case OptionScope::kCheckOrAudit:
      return 1;
    case OptionScope::kInformation:
      return 2;
  }
  return 0;
}

}  // namespace

// Goes through the table once and starts a section wherever the number changes, so the options of
// a section must stand together in the table: scattered ones would repeat the blank line and the
// heading.
std::string HelpText(std::span<const OptionEntry> options) {
  std::string text(kHead);
  // Starting at 0 adds no blank line before the first options, as kHead already ends with one.
  int section = 0;
  for (const OptionEntry& option : options) {
    if (const int own = SectionOf(option.scope); own != section) {
      section = own;
      text.push_back('\n');
      if (section == 1) text.append(kCheckHead);
    }
    const std::size_t start = text.size();
    text.append("  ");
    // An option without a letter gets four spaces in its place, so that the long names line up.
    if (option.letter != '\0') {
      text.append({'-', option.letter, ',', ' '});
    } else {
      text.append("    ");
    }
    text.append("--").append(option.name);
    if (!option.argument.empty()) text.append("=").append(option.argument);
    // At least one space, as the longest ("--files-from=LIST") has.
    const std::size_t width = text.size() - start;
    // "--files-from=LIST" makes a width of 2 + 4 + 17 = 23 and gets one space. From 24 on the
    // subtraction would give 0 or wrap around, being unsigned, hence the fixed 1.
    text.append(width < kHelpColumn ? kHelpColumn - width : 1, ' ');
    // A line break within the help is followed by the indent of the next line, so a help text that
    // ended with one would leave a line of spaces.
    for (const char c : option.help) {
      text.push_back(c);
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text.push_back('\n');
  }
  text.append(kTail);
  return text;
}

std::string VersionText() {
  return "qfpsum (quickfp) " QUICKFP_VERSION
         "\n"
         "Copyright (c) The quickfp developers. License MIT.\n";
}

}  // namespace quickfp
