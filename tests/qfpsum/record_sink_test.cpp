// The records of qfpsum's modes as lines: a file's, a check's verdict and an
// audit's difference, in the text format and with -z.
#include "record_sink.h"

#include <gtest/gtest.h>

#include <string>

namespace quickfp {
namespace {

template <typename Record>
std::string Formatted(const Record& record, LineStyle style) {
  std::string out = "before\n";
  AppendRecord(out, record, style);
  return out.substr(7);
}

constexpr LineStyle kText{.escape = true, .end = '\n'};
constexpr LineStyle kZero{.escape = false, .end = '\0'};

TEST(AppendRecord, WritesAFilesLine) {
  const FileRecord plain{"a1b2", 12, "dir/name"};
  EXPECT_EQ(Formatted(plain, kText), "a1b2 12  dir/name\n");
  const FileRecord odd{"a1b2", 0, "new\nline"};
  EXPECT_EQ(Formatted(odd, kText), "\\a1b2 0  new\\nline\n");
  EXPECT_EQ(Formatted(odd, kZero), std::string("a1b2 0  new\nline\0", 17));
}

TEST(AppendRecord, WritesACheckVerdict) {
  struct Case {
    CheckVerdict verdict;
    LineStyle style;
    std::string line;
  };
  const Case cases[] = {
      {{"a", false, false, "OK"}, kText, "a: OK\n"},
      // Escaped as the list had it.
      {{"back\\slash", true, false, "FAILED"},
       kText,
       "\\back\\\\slash: FAILED\n"},
      {{"back\\slash", false, false, "FAILED"}, kText, "back\\slash: FAILED\n"},
      {{"back\\slash", true, false, "OK"},
       kZero,
       std::string("back\\slash: OK\0", 15)},
      // Only the start of a name held.
      {{"long", false, true, "FAILED open or read"},
       kText,
       "long...: FAILED open or read\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(c.verdict, c.style), c.line) << c.line;
  }
}

TEST(AppendRecord, WritesAMoveAsTwoLines) {
  EXPECT_EQ(
      Formatted(AuditLine{AuditChange::kMoved, "new\nname", "old"}, kText),
      "\\moved  new\\nname\nfrom  old\n");
  EXPECT_EQ(Formatted(AuditLine{AuditChange::kMoved, "b", "a"}, kZero),
            std::string("moved  b\0from  a\0", 17));
  EXPECT_EQ(Formatted(AuditLine{AuditChange::kMissing, "gone", ""}, kText),
            "missing  gone\n");
}

}  // namespace
}  // namespace quickfp
