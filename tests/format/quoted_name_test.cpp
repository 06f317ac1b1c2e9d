// Names quoted for messages as GNU's tools quote them (md5sum 9.1's own
// diagnostics, in a UTF-8 locale, are the reference of each case).
#include <gtest/gtest.h>
#include <quickfp/name_messages.h>

#include <string>

namespace quickfp {
namespace {

struct Case {
  std::string name;
  std::string shell;       // QuoteWhen::kShellSpecial
  std::string unshowable;  // QuoteWhen::kUnshowable
};

const Case kCases[] = {
    // Nothing to quote.
    {"plain-name_1.txt", "plain-name_1.txt", "plain-name_1.txt"},
    {"dir/{a}%+,@]", "dir/{a}%+,@]", "dir/{a}%+,@]"},
    {"a#b~c", "a#b~c", "a#b~c"},
    {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80",
     "'\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80'",
     "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
    {"", "''", "''"},
    // Shell specials: quoted, unless only unshowable bytes count.
    {"sp ace", "'sp ace'", "sp ace"},
    {"back\\slash", "'back\\slash'", "back\\slash"},
    {"C:\\dir\\x", "'C:\\dir\\x'", "C:\\dir\\x"},
    {"#start", "'#start'", "#start"},
    {"~start", "'~start'", "~start"},
    {"a*b?c", "'a*b?c'", "a*b?c"},
    // A single quote: in double quotes, where nothing else needs care.
    {"it's", "\"it's\"", "it's"},
    {"no/a b'c", "\"no/a b'c\"", "no/a b'c"},
    {"#'b", "\"#'b\"", "#'b"},
    {"a'b$c", "'a'\\''b$c'", "a'b$c"},
    {"a'b{c", "'a'\\''b{c'", "a'b{c"},
    {"a'b?c", "'a'\\''b?c'", "a'b?c"},
    // Bytes no text shows: escaped, wherever they are.
    {"a\nb", "'a'$'\\n''b'", "'a'$'\\n''b'"},
    {"c\rd", "'c'$'\\r''d'", "'c'$'\\r''d'"},
    {"\x01x", "''$'\\001''x'", "''$'\\001''x'"},
    {"a\x01", "'a'$'\\001'", "'a'$'\\001'"},
    {"\x01\x02", "''$'\\001\\002'", "''$'\\001\\002'"},
    {"a\x1B[31m", "'a'$'\\033''[31m'", "'a'$'\\033''[31m'"},
    {"a\x7F", "'a'$'\\177'", "'a'$'\\177'"},
    {std::string("x1\0garbage", 10), "'x1'$'\\0''garbage'",
     "'x1'$'\\0''garbage'"},
    {"\a\b\t\v\f", "''$'\\a\\b\\t\\v\\f'", "''$'\\a\\b\\t\\v\\f'"},
    {"a\x01\\b", "'a'$'\\001''\\b'", "'a'$'\\001''\\b'"},
    {"a'b\x01", "'a'\\''b'$'\\001'", "'a'\\''b'$'\\001'"},
    {"a\xFF'", "'a'$'\\377'\\'''", "'a'$'\\377'\\'''"},
    // Invalid UTF-8, and a C1 control: each byte escaped.
    {"\xFF", "''$'\\377'", "''$'\\377'"},
    {"\xC3", "''$'\\303'", "''$'\\303'"},
    {"\xC3x", "''$'\\303''x'", "''$'\\303''x'"},
    {"\xC2\x85", "''$'\\302\\205'", "''$'\\302\\205'"},
    {"\xC0\xAF", "''$'\\300\\257'", "''$'\\300\\257'"},  // overlong
    {"\xE0\x81\x81", "''$'\\340\\201\\201'",
     "''$'\\340\\201\\201'"},  // overlong "A"
    {"\xED\xA0\x80", "''$'\\355\\240\\200'",
     "''$'\\355\\240\\200'"},  // surrogate
    {"\xF4\x90\x80\x80", "''$'\\364\\220\\200\\200'",
     "''$'\\364\\220\\200\\200'"},  // past U+10FFFF
};

TEST(QuotedName, QuotesAsGnuToolsDo) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    EXPECT_EQ(QuotedName(c.name, QuoteWhen::kShellSpecial), c.shell);
    EXPECT_EQ(QuotedName(c.name, QuoteWhen::kUnshowable), c.unshowable);
  }
}

}  // namespace
}  // namespace quickfp
