// qfpsum's options, each defined once.
#include "option_table.h"

#include <quickfp/batch.h>

#include <charconv>

#include "name_bytes.h"

namespace quickfp {

namespace {

// Holds the table of command-line options and the functions that apply those taking a value. An
// entry either points to the bool member of SumOptions it sets or to one of these functions, and
// the other pointer is nullptr. The functions store what they are given in SumOptions and return
// an empty string; only SetJobs can refuse a value, and it then leaves the options as they were.
// Readers reach the table through SumOptionTable().
std::string SetFilesFrom(NativeStringView value, SumOptions& options) {
  options.files_from = NativeString(value);
  return std::string();
}

// An engaged `audit`, even one holding an empty name, is what Conflict() takes for an audit, so
// --quiet and --status then have a meaning without --check. A second --audit replaces the first.
std::string SetAudit(NativeStringView value, SumOptions& options) {
  options.audit = NativeString(value);
  return std::string();
}

// Appends, so repeated options add up, where a repeated --files-from keeps only its last value.
std::string AddExclude(NativeStringView value, SumOptions& options) {
  options.excludes.emplace_back(value);
  return std::string();
}

std::string AddDirectory(NativeStringView value, SumOptions& options) {
  options.directories.emplace_back(value);
  return std::string();
}

std::string SetJobs(NativeStringView value, SumOptions& options) {
  const std::string digits = OutputBytes(value);
  unsigned jobs = 0;
  const auto [end, fault] =
      std::from_chars(digits.data(), digits.data() + digits.size(), jobs);
  // from_chars stops at the first character that is no digit, so `end` is checked too: "8x" parses
  // as 8 but leaves `end` at the x. An empty value, a sign or a number too big for unsigned sets
  // `fault`; 0 parses well and is refused here.
  if (fault != std::errc() || end != digits.data() + digits.size() ||
      jobs == 0 || jobs > kMostJobs) {
    return "invalid number of jobs: '" + digits + "'";
  }
  options.jobs = jobs;
  return std::string();
}

using enum OptionScope;
using S = SumOptions;

// The order matters beyond --help: Conflict() names the first misplaced option it meets here. The
// entries marked last_wins are judged together at the first of them, so --warn in an audit is
// reported at the place of --quiet. kAny does not mean free to combine: --null and --update carry
// it, and Conflict() tests what they need itself.
constexpr OptionEntry kOptions[] = {
    {"recursive", 'r', "", "fingerprint the files below each directory", kAny,
     &S::recursive, false, nullptr},
    {"relative", '\0', "",
     "write each name found walking a FILE relative to\nit, and a FILE not "
     "walked by its last component",
     kAny, &S::relative, false, nullptr},
    {"directory", 'C', "DIR",
     "change to DIR before anything is opened (each -C\nrelative to the one "
     "before)",
     kAny, nullptr, false, AddDirectory},
    {"files-from", '\0', "LIST",
     "read the names from LIST, one a line (- for\nstandard input)", kAny,
     nullptr, false, SetFilesFrom},
    {"null", '0', "", "with --files-from, names end in NUL, not newline", kAny,
     &S::null_separated, false, nullptr},
    {"jobs", 'j', "N", "work in N threads (default: one a CPU)", kAny, nullptr,
     false, SetJobs},
    {"zero", 'z', "",
     "end each output line with NUL, not newline, and\ndisable file name "
     "escaping",
     kAny, &S::zero, false, nullptr},
    {"json", '\0', "",
     "print a JSON object a line (JSON Lines), failures\nincluded; -z then "
     "ends only the lists read",
     kAny, &S::json, false, nullptr},
    {"check", 'c', "", "read fingerprints from the FILEs and check them", kAny,
     &S::check, false, nullptr},
    {"audit", '\0', "LIST",
     "print how the files differ from the saved LIST:\nchanged, new, moved "
     "(then from OLD), missing",
     kAny, nullptr, false, SetAudit},
    {"update", '\0', "",
     "with --audit, rewrite LIST to the files as they\nare: the new list "
     "renamed over it, the old one\nkept whole if anything fails",
     kAny, &S::update, false, nullptr},
    {"exclude", '\0', "PATTERN",
     "leave out what the shell PATTERN matches: its\nlast component, or its "
     "path below the folder\nwalked where PATTERN holds a '/'",
     kAny, nullptr, false, AddExclude},
    {"one-file-system", 'x', "", "with -r, stay on each folder's file system",
     kAny, &S::one_file_system, false, nullptr},
    {"follow", 'L', "", "with -r, walk into links to folders too", kAny,
     &S::follow, false, nullptr},
    {"progress", '\0', "", "show the progress on standard error, a terminal",
     kAny, &S::progress, false, nullptr},
    {"ignore-missing", '\0', "",
     "don't fail or report status for missing files", kCheck,
     &S::ignore_missing, false, nullptr},
    {"quiet", '\0', "", "don't print OK for each file that matches",
     kCheckOrAudit, &S::quiet, true, nullptr},
    {"status", '\0', "", "don't output anything, status code shows success",
     kCheckOrAudit, &S::status_only, true, nullptr},
    {"strict", '\0', "", "exit non-zero for improperly formatted lines", kCheck,
     &S::strict, false, nullptr},
    {"warn", 'w', "", "warn about improperly formatted lines", kCheck, &S::warn,
     true, nullptr},
    {"help", '\0', "", "display this help and exit", kInformation, &S::help,
     false, nullptr},
    {"version", '\0', "", "output version information and exit", kInformation,
     &S::version, false, nullptr},
};

}  // namespace

std::span<const OptionEntry> SumOptionTable() { return kOptions; }

}  // namespace quickfp
