// The lines of a saved list as a check and an audit read them: comments and
// blank lines passed over, line ends of either form, numbers and cut lines.
#include <gtest/gtest.h>
#include <quickfp/record_reader.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quickfp {
namespace {

using namespace std::string_literals;

// The whole of `bytes` in one read, then the end.
ReadBytes Bytes(std::string bytes) {
  return [bytes = std::move(bytes), done = false](
             char* buffer, std::size_t count,
             int&) mutable -> std::optional<std::size_t> {
    if (done) return 0;
    done = true;
    const std::size_t n = std::min(count, bytes.size());
    std::copy_n(bytes.data(), n, buffer);
    return n;
  };
}

// A line as a case expects it: its number, its text, the name parsed from
// it ("" for an improper line) and whether it was cut.
struct Seen {
  std::size_t number;
  std::string text;
  std::string name;
  bool cut;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> ReadLines(const std::string& list, bool zero,
                            std::size_t limit = 100) {
  RecordReader records(Bytes(list), zero ? '\0' : '\n', limit);
  SavedLines lines(records, true, zero);
  std::vector<Seen> seen;
  SavedLine line;
  int error = 0;
  while (lines.Next(line, error)) {
    seen.push_back({line.number, std::string(line.text),
                    line.parsed ? line.parsed->name : "", line.cut});
  }
  EXPECT_EQ(error, 0);
  return seen;
}

TEST(SavedLinesTest, PassesOverCommentsAndBlankLinesAndCountsEveryLine) {
  struct Case {
    std::string list;
    bool zero;
    std::vector<Seen> expected;
  };
  const Case cases[] = {
      {"# saved\n\n123 4  a\r\nbad line\n  \t567 8  b\n",
       false,
       {{3, "123 4  a", "a", false},
        {4, "bad line", "", false},
        {5, "  \t567 8  b", "b", false}}},
      // Escaped names; a CR that ends a line is no part of its name.
      {"\\123 4  new\\nline\r\n\\123 4  back\\\\slash\n",
       false,
       {{1, "\\123 4  new\\nline", "new\nline", false},
        {2, "\\123 4  back\\\\slash", "back\\slash", false}}},
      // With -z, a CR and a newline are the name's own.
      {"123 4  a\r\0#\0\0"
       "123 4  b\nc"s,
       true,
       {{1, "123 4  a\r", "a\r", false}, {4, "123 4  b\nc", "b\nc", false}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLines(c.list, c.zero), c.expected) << c.list;
  }
}

TEST(SavedLinesTest, ALineLongerThanTheLimitGivesItsStartAsCut) {
  // Its start ends in a CR of the name's own, which no line end follows.
  const std::string long_name =
      std::string(12, 'n') + "\r" + std::string(40, 'n');
  const std::string head = long_name.substr(0, 13);
  EXPECT_EQ(ReadLines("123 4  " + long_name + "\r\n# " + long_name +
                          "\n123 4  short\r\n",
                      false, 20),
            (std::vector<Seen>{{1, "123 4  " + head, head, true},
                               {3, "123 4  short", "short", false}}));
}

TEST(SavedLinesTest, StopsWhereItMayNotReadAndGoesOnFromThere) {
  RecordReader records(Bytes("# one\n123 4  a\n# two\n123 4  b\n"), '\n', 100);
  int allowed = 1;  // records it may read before it must stop
  SavedLines lines(records, true, false, [&] { return allowed-- > 0; });
  SavedLine line;
  int error = 0;
  // The comment takes the one record allowed.
  EXPECT_FALSE(lines.Next(line, error));
  allowed = 1;
  ASSERT_TRUE(lines.Next(line, error));
  EXPECT_EQ(line.number, 2u);
  allowed = 2;
  ASSERT_TRUE(lines.Next(line, error));
  EXPECT_EQ(line.number, 4u);
  allowed = 5;
  EXPECT_FALSE(lines.Next(line, error));
  EXPECT_EQ(error, 0);
}

}  // namespace
}  // namespace quickfp
