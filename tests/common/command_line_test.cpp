// The Windows command-line splitter, as one table of lines and arguments, and
// the program's file name that the line names.
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quickfp {
namespace {

struct SplitCase {
  std::wstring line;
  std::vector<std::wstring> args;
  friend void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.line);
  }
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheArguments) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTest,
    testing::Values(
        SplitCase{L"", {}}, SplitCase{L" \t\r\n", {}},
        SplitCase{L"quickfp", {L"quickfp"}},
        SplitCase{L"quickfp -md5 a.txt", {L"quickfp", L"-md5", L"a.txt"}},
        SplitCase{L"  quickfp\t-md5\t\ta.txt  ",
                  {L"quickfp", L"-md5", L"a.txt"}},
        SplitCase{L"\"C:\\Program Files\\quickfp.exe\" -md5 x",
                  {L"C:\\Program Files\\quickfp.exe", L"-md5", L"x"}},
        // Codes 1 to 32 all separate.
        SplitCase{L"p\x01-md5\x1F"
                  L"a",
                  {L"p", L"-md5", L"a"}},
        SplitCase{L"p a\"b c\"d", {L"p", L"ab cd"}},
        SplitCase{L"p \"-md5\" \"  a b  \"", {L"p", L"-md5", L"  a b  "}},
        SplitCase{L"p -\"md\"5", {L"p", L"-md5"}},
        // Empty quoted arguments are dropped, not returned as empty.
        SplitCase{L"p -md5 \"\" a", {L"p", L"-md5", L"a"}},
        SplitCase{L"\"\" p \"\"\"\" -md5", {L"p", L"-md5"}},
        SplitCase{L"p \"\"a", {L"p", L"a"}},
        // An empty run inside an argument just vanishes.
        SplitCase{L"p a\"\"b", {L"p", L"ab"}},
        // An unclosed quote runs to the end of the line.
        SplitCase{L"p \"a b", {L"p", L"a b"}}, SplitCase{L"p \"", {L"p", L""}},
        SplitCase{L"p a\" b\tc", {L"p", L"a b\tc"}},
        // A backslash is an ordinary character, even before a quote.
        SplitCase{L"p a\\\"b c\\\" d", {L"p", L"a\\b c\\", L"d"}},
        SplitCase{L"p C:\\dir\\", {L"p", L"C:\\dir\\"}},
        // Characters above 0x7F are ordinary, not separators.
        SplitCase{L"p \u00E9t\u00E9 \u4E2D\u00A0x",
                  {L"p", L"\u00E9t\u00E9", L"\u4E2D\u00A0x"}},
        // The line ends at a NUL.
        SplitCase{std::wstring(L"p a\0b c", 7), {L"p", L"a"}}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

TEST(ProgramFileName, IsTheFirstArgumentsLastComponent) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"quickfp -md5 a", L"quickfp"},
      {L" \tC:\\tools\\quickfp.exe\t-md5", L"quickfp.exe"},
      {L"\"C:\\Program Files\\quick fp.exe\" -md5", L"quick fp.exe"},
      {L"\"\" \"\"\"\" bin/quickfp -md5", L"quickfp"},
      {L"\"C:\\tools\\quickfp.exe", L"quickfp.exe"},  // unclosed quote
      {std::wstring(L"quickfp\0ignored", 15), L"quickfp"},
      {L"C:\\tools\\ -md5", L""},
      {L"", L""},
  };
  for (const auto& [line, name] : cases) {
    EXPECT_EQ(ProgramFileName(line), name) << testing::PrintToString(line);
  }
}

}  // namespace
}  // namespace quickfp
