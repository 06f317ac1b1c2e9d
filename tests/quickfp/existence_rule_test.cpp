// The Windows existence rule, over answers a test gives it: which queries it
// makes, and what it decides.
#include "existence_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace quickfp {
namespace {

// Feeds the existence rule scripted answers in place of the system's, so its branches run without
// real files or links. A test fills in the answers, calls ExistsByWindowsRule and compares both
// the decision and the letters collected in asked, which record the queries in their order. A rule
// that reached the right answer through a needless query would therefore fail too.
class ScriptedQueries final : public ExistenceQueries {
 public:
  std::optional<std::uint32_t> attributes;
  // Handed out even when attributes has a value; the cases below leave it 0 there.
  std::uint32_t attributes_error = 0;
  std::optional<std::uint32_t> searched;
  // Here 0 means that the open succeeded; other values are system error codes.
  std::uint32_t open_error = 0;
  std::string asked;  // a letter for each query made: A, S, O

  std::optional<std::uint32_t> Attributes(std::uint32_t& error) override {
    asked += 'A';
    error = attributes_error;
    return attributes;
  }
  std::optional<std::uint32_t> SearchedAttributes() override {
    asked += 'S';
    return searched;
  }
  std::uint32_t OpenForReading() override {
    asked += 'O';
    return open_error;
  }
};

constexpr std::uint32_t kNormal = 0x80;
constexpr std::uint32_t kArchive = 0x20;
constexpr std::uint32_t kAccessDenied = 5;
// A link to a directory carries both flags, and the rule answers from the directory flag without
// trying an open.
constexpr std::uint32_t kDirectoryLink =
    kAttributeDirectory | kAttributeReparsePoint;

struct RuleCase {
  const char* name;
  std::optional<std::uint32_t> attributes;
  std::uint32_t attributes_error;
  std::optional<std::uint32_t> searched;
  std::uint32_t open_error;
  bool exists;
  const char* asked;
  // Without this, GoogleTest would print a failing case as raw bytes.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class RuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleTest, Decides) {
  const RuleCase& c = GetParam();
  ScriptedQueries queries;
  queries.attributes = c.attributes;
  queries.attributes_error = c.attributes_error;
  queries.searched = c.searched;
  queries.open_error = c.open_error;
  // This call fills asked, so it has to come before the check of the letters.
  EXPECT_EQ(ExistsByWindowsRule(queries), c.exists);
  EXPECT_EQ(queries.asked, c.asked);
}

// The three not-found errors carry a searched answer of kArchive, which would turn the result to
// true if it were used, so these rows show that the rule stops at the first query. Access denied
// goes on to the search. For a link without the directory flag the open decides, and a sharing
// violation counts as existing, since a file must be there to be held.
INSTANTIATE_TEST_SUITE_P(
    Answers, RuleTest,
    testing::Values(
        RuleCase{"PlainFile", kArchive, 0, {}, 0, true, "A"},
        RuleCase{"NormalFile", kNormal, 0, {}, 0, true, "A"},
        RuleCase{"Directory", kAttributeDirectory, 0, {}, 0, false, "A"},
        RuleCase{
            "FileNotFound", {}, kErrorFileNotFound, kArchive, 0, false, "A"},
        RuleCase{
            "PathNotFound", {}, kErrorPathNotFound, kArchive, 0, false, "A"},
        RuleCase{"InvalidName", {}, kErrorInvalidName, kArchive, 0, false, "A"},
        RuleCase{"DeniedButListed", {}, kAccessDenied, kArchive, 0, true, "AS"},
        RuleCase{"DeniedListedDirectory",
                 {},
                 kAccessDenied,
                 kAttributeDirectory,
                 0,
                 false,
                 "AS"},
        RuleCase{"DeniedNotListed", {}, kAccessDenied, {}, 0, false, "AS"},
        RuleCase{"LinkToDirectory", kDirectoryLink, 0, {}, 0, false, "A"},
        RuleCase{"LinkThatOpens",
                 kAttributeReparsePoint | kArchive,
                 0,
                 {},
                 0,
                 true,
                 "AO"},
        RuleCase{"LinkHeldByAnother",
                 kAttributeReparsePoint,
                 0,
                 {},
                 kErrorSharingViolation,
                 true,
                 "AO"},
        RuleCase{"LinkDenied",
                 kAttributeReparsePoint,
                 0,
                 {},
                 kAccessDenied,
                 false,
                 "AO"},
        RuleCase{"DanglingLink",
                 kAttributeReparsePoint,
                 0,
                 {},
                 kErrorFileNotFound,
                 false,
                 "AO"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quickfp
