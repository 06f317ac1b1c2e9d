// qfpsum's list lines: written as md5sum writes its own, and read back.
#include <gtest/gtest.h>
#include <quickfp/list_format.h>

#include <string>

namespace quickfp {
namespace {

std::string Line(std::string_view name, bool escape) {
  std::string out = "x";  // the line starts after what is already there
  AppendSumLine(out, "25500", 10, name, escape);
  return out;
}

TEST(AppendSumLine, WritesFingerprintSizeAndName) {
  EXPECT_EQ(Line("a b.bin", true), "x25500 10  a b.bin\n");
  // A backslash, a newline or a CR is escaped, and the line says so.
  EXPECT_EQ(Line("a\\b\nc", true), "x\\25500 10  a\\\\b\\nc\n");
  EXPECT_EQ(Line("data\r", true), "x\\25500 10  data\\r\n");
  // Where names hold neither, they stand as they are.
  EXPECT_EQ(Line("C:\\a\\b", false), "x25500 10  C:\\a\\b\n");
}

TEST(ParseSumLine, ReadsWhatAppendSumLineWrites) {
  for (const std::string name :
       {"a", "a b  c", "a\\b\nc\\n", " lead", "\xFF\xFE", "\\", "data\r",
        "\r\n\\r", "#not a comment"}) {
    std::string line;
    AppendSumLine(line, "278460278460278460", 1LL << 40, name, true);
    line.pop_back();  // the LF
    const std::optional<SumLine> parsed = ParseSumLine(line, true);
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(parsed->name, name);
    EXPECT_EQ(parsed->fingerprint, "278460278460278460");
    EXPECT_EQ(parsed->size, 1LL << 40);
  }
  // Blanks before the line, as md5sum takes them.
  for (const char* line : {"  000 0  a", "\t000 0  a", " \t\\000 0  a"}) {
    const std::optional<SumLine> parsed = ParseSumLine(line, true);
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(parsed->name, "a");
  }
}

TEST(ParseSumLine, ReadsTheHeadOfALineCutShort) {
  // The name is what the line holds of it, an escape cut in two dropped.
  const std::optional<SumLine> cut = ParseSumLine("\\000 0  ab\\", true, true);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->name, "ab");
  EXPECT_FALSE(ParseSumLine("000 0", true, true));
  EXPECT_FALSE(ParseSumLine("000 0  ", true, true));
  EXPECT_FALSE(ParseSumLine("\\000 0  \\", true, true));
}

TEST(IsSkippedLine, PassesOverEmptyLinesAndComments) {
  EXPECT_TRUE(IsSkippedLine(""));
  EXPECT_TRUE(IsSkippedLine("#"));
  EXPECT_TRUE(IsSkippedLine("# 000 0  a"));
  // As md5sum has it, a comment starts the line; blanks make a line of
  // their own.
  EXPECT_FALSE(IsSkippedLine(" #"));
  EXPECT_FALSE(IsSkippedLine(" "));
  EXPECT_FALSE(IsSkippedLine("000 0  a"));
}

TEST(ParseSumLine, RefusesOtherLines) {
  for (const char* line :
       {"", "garbage", "000 0 one-space", "000  0  name", "00 0  short",
        "1234567890123456789 0  long", "0a0 0  digits", "000 -1  size",
        "000 1x  size", "000 99999999999999999999  huge", "000 0  ",
        "\\000 0  a\\qb", "\\000 0  trailing\\", " ", "\\", " \\ 000 0  a",
        "000\t0  tab", "000 0\t\tname"}) {
    EXPECT_FALSE(ParseSumLine(line, true)) << line;
  }
  // Without escapes, a leading backslash is part of the line, not a mark.
  EXPECT_FALSE(ParseSumLine("\\000 0  a", false));
}

}  // namespace
}  // namespace quickfp
