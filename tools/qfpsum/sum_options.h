// The command line of qfpsum, parsed as GNU tools parse theirs.
#ifndef QUICKFP_SUM_OPTIONS_H_
#define QUICKFP_SUM_OPTIONS_H_

#include <quickfp/native_text.h>

#include <optional>
#include <string>
#include <vector>

namespace quickfp {

/// What a qfpsum command line asks for.
struct SumOptions {
  bool recursive = false;                  ///< -r: walk directories
  bool relative = false;                   ///< --relative: names below roots
  std::vector<NativeString> directories;   ///< -C DIR, in order
  std::optional<NativeString> files_from;  ///< --files-from=LIST
  bool null_separated = false;             ///< -0: LIST's names end in NUL
  bool check = false;                      ///< -c: check saved lists
  bool ignore_missing = false;             ///< --ignore-missing
  bool quiet = false;                      ///< --quiet: no OK lines
  bool status_only = false;                ///< --status: no output at all
  bool strict = false;                     ///< --strict: improper lines fail
  bool warn = false;                       ///< -w: warn of improper lines
  bool zero = false;                       ///< -z: lines end in NUL
  bool json = false;                       ///< --json: JSON Lines out
  unsigned jobs = 0;                       ///< -j N; 0 for the CPUs' number
  std::optional<NativeString> audit;       ///< --audit=LIST
  bool update = false;                     ///< --update: LIST rewritten
  std::vector<NativeString> excludes;      ///< --exclude=PATTERN, in order
  bool one_file_system = false;            ///< -x: no walk into another
  bool follow = false;                     ///< -L: links to folders walked
  bool progress = false;                   ///< --progress
  bool help = false;                       ///< --help
  bool version = false;                    ///< --version
  std::vector<NativeString> files;         ///< the operands, in order
};

/// A command line, or why it is not one (a message naming the fault).
struct ParsedOptions {
  SumOptions options;
  std::string error;  ///< empty for a good command line
};

/// Parses `args` (argument 0 excluded) as GNU's getopt_long does: short
/// options may be grouped (-r0) and take their value joined or next (-j4,
/// -j 4), long ones may be cut to any prefix that names one alone and take
/// theirs after '=' or next, options and operands may mix, and "--" ends
/// the options. With `options_before_operands` (POSIXLY_CORRECT set) the
/// options end at the first operand. Of -w, --quiet and --status the last
/// given wins; the first --help or --version ends the parse.
ParsedOptions ParseSumOptions(const std::vector<NativeStringView>& args,
                              bool options_before_operands = false);

}  // namespace quickfp

#endif  // QUICKFP_SUM_OPTIONS_H_
