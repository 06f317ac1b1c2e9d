// The Windows command-line splitter, as one table of lines and arguments.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quickfp {
namespace {

struct SplitCase {
  std::string line;
  std::vector<std::string> args;
  friend void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.line);
  }
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheArguments) {
  EXPECT_EQ(SplitCommandLine(std::string_view(GetParam().line)),
            GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTest,
    testing::Values(
        SplitCase{"", {}}, SplitCase{" \t\r\n", {}},
        SplitCase{"quickfp", {"quickfp"}},
        SplitCase{"quickfp -md5 a.txt", {"quickfp", "-md5", "a.txt"}},
        SplitCase{"  quickfp\t-md5\t\ta.txt  ", {"quickfp", "-md5", "a.txt"}},
        SplitCase{"\"C:\\Program Files\\quickfp.exe\" -md5 x",
                  {"C:\\Program Files\\quickfp.exe", "-md5", "x"}},
        // Codes 1 to 32 all separate.
        SplitCase{"p\x01-md5\x1F"
                  "a",
                  {"p", "-md5", "a"}},
        SplitCase{"p a\"b c\"d", {"p", "ab cd"}},
        SplitCase{"p \"-md5\" \"  a b  \"", {"p", "-md5", "  a b  "}},
        SplitCase{"p -\"md\"5", {"p", "-md5"}},
        // Empty quoted arguments are dropped, not returned as empty.
        SplitCase{"p -md5 \"\" a", {"p", "-md5", "a"}},
        SplitCase{"\"\" p \"\"\"\" -md5", {"p", "-md5"}},
        SplitCase{"p \"\"a", {"p", "a"}},
        // An empty run inside an argument just vanishes.
        SplitCase{"p a\"\"b", {"p", "ab"}},
        // An unclosed quote runs to the end of the line.
        SplitCase{"p \"a b", {"p", "a b"}}, SplitCase{"p \"", {"p", ""}},
        SplitCase{"p a\" b\tc", {"p", "a b\tc"}},
        // A backslash is an ordinary character, even before a quote.
        SplitCase{"p a\\\"b c\\\" d", {"p", "a\\b c\\", "d"}},
        SplitCase{"p C:\\dir\\", {"p", "C:\\dir\\"}},
        // Bytes above 0x7F are ordinary characters, not separators.
        SplitCase{"p \xC3\xA9t\xC3\xA9", {"p", "\xC3\xA9t\xC3\xA9"}},
        // The line ends at a NUL.
        SplitCase{std::string("p a\0b c", 7), {"p", "a"}}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

TEST(SplitCommandLine, WorksOnWideText) {
  EXPECT_EQ(SplitCommandLine(std::wstring_view(L"p \"\u00E9 \u4E2D\" x")),
            (std::vector<std::wstring>{L"p", L"\u00E9 \u4E2D", L"x"}));
}

}  // namespace
}  // namespace quickfp
