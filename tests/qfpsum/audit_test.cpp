// The audit's saved list and its comparison with a run's files.
#include "audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quickfp {
namespace {

// Feeds a saved list and a run's files through an audit and compares the lines and counts that
// come out. Entries go into a SavedList, which the Audit takes over; each file of the run then
// goes to Take, and Finish settles what depends on the whole run. The other tests take the parts
// singly: the list's lookup and packed fingerprints, the text of one audit line, and the summary.
struct Listed {
  std::string name;
  std::string fingerprint;
  std::int64_t size;
};

// The lines an audit of `run` against `listed` gives, as "word name[ old]".
std::vector<std::string> Audited(const std::vector<Listed>& listed,
                                 const std::vector<Listed>& run,
                                 AuditCounts* counts = nullptr) {
  // Add's result is ignored here, so a case may list a name twice; the later entry is dropped.
  SavedList list;
  for (const Listed& entry : listed) {
    list.Add(entry.name, entry.fingerprint, entry.size);
  }
  std::vector<std::string> lines;
  Audit audit(std::move(list), [&](const AuditLine& line) {
    // Indexed by the value of AuditChange, so the words must stay in the order of its enumerators.
    static constexpr const char* kWords[] = {"changed", "new", "moved",
                                             "missing"};
    std::string text = kWords[static_cast<int>(line.change)];
    text += " " + std::string(line.name);
    if (line.change == AuditChange::kMoved) {
      text += " " + std::string(line.old_name);
    }
    lines.push_back(text);
  });
  for (const Listed& file : run) {
    audit.Take(file.name, file.fingerprint, file.size);
  }
  // Needed before the lines and counts are read: a listed name is known to be missing, or free to
  // be the source of a move, only when the whole run has been taken.
  audit.Finish();
  if (counts != nullptr) *counts = audit.counts();
  return lines;
}

TEST(SavedListTest, FindsEachNameAndKeepsTheFirstLineOfOne) {
  SavedList list;
  std::vector<std::string> names;
  names.reserve(100002);
  // Enough names to grow the index and the arena many times, some long.
  for (int i = 0; i < 100000; ++i) {
    // Every thousandth name gets 300 more characters, which mixes 100 long names among the short
    // ones.
    names.push_back("dir/" + std::to_string(i) +
                    std::string(i % 1000 == 0 ? 300 : 0, 'x'));
  }
  names.push_back(std::string((1 << 20) + 5, 'L'));  // longer than a block
  names.push_back("");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The size is the entry's own index, so the lookup below can tell whether it reached the right
    // entry.
    ASSERT_TRUE(list.Add(names[i], "123", static_cast<std::int64_t>(i)));
  }
  // Refused although fingerprint and size differ, since the name alone decides. The loop below
  // then finds size 7 for it, not 1.
  EXPECT_FALSE(list.Add("dir/7", "999", 1));
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::uint32_t found = list.Find(names[i]);
    ASSERT_EQ(found, i) << names[i].substr(0, 20);
    EXPECT_EQ(list.Name(found), names[i]);
    EXPECT_EQ(list.Size(found), static_cast<std::int64_t>(i));
  }
  // One past the last number added, and then a bare prefix of many listed names: only a whole name
  // may match.
  EXPECT_EQ(list.Find("dir/100000"), SavedList::kNone);
  EXPECT_EQ(list.Find("dir/"), SavedList::kNone);
}

TEST(SavedListTest, PackedFingerprintsKeepLeadingZerosApart) {
  // As plain numbers "000" and "0000" would both be 0, and "001" would equal "1", so the packed
  // form has to tell lengths apart as well as values. The last two have 18 digits each and differ
  // only in the first.
  const std::vector<std::string> digits = {"000",
                                           "0000",
                                           "001",
                                           "100",
                                           "1000",
                                           "999999999999999999",
                                           "099999999999999999"};
  for (std::size_t a = 0; a < digits.size(); ++a) {
    for (std::size_t b = a + 1; b < digits.size(); ++b) {
      EXPECT_NE(SavedList::PackFingerprint(digits[a]),
                SavedList::PackFingerprint(digits[b]))
          << digits[a] << " " << digits[b];
    }
  }
}

TEST(AuditTest, ReportsEachKindOfDifference) {
  struct Case {
    const char* what;
    std::vector<Listed> listed;
    std::vector<Listed> run;
    std::vector<std::string> lines;
  };
  // The expected lines are in order: those for the run's files as they were taken, then the
  // missing names as listed. With the twins, m2 is taken first and gets q, the first name listed;
  // m1 gets p, and r is left over as missing.
  const std::vector<Case> cases = {
      {"the same",
       {{"a", "111", 1}, {"b", "222", 2}},
       {{"a", "111", 1}, {"b", "222", 2}},
       {}},
      {"another fingerprint, another size, a leading zero",
       {{"a", "111", 1}, {"b", "222", 2}, {"c", "333", 3}},
       {{"a", "112", 1}, {"b", "222", 3}, {"c", "0333", 3}},
       {"changed a", "changed b", "changed c"}},
      {"new and missing, missing in the list's order",
       {{"z", "101", 1}, {"b", "222", 2}, {"a", "333", 3}},
       {{"b", "222", 2}, {"n", "444", 4}},
       {"new n", "missing z", "missing a"}},
      {"a move, and a change after it stays in the run's order",
       {{"old", "555", 5}, {"x", "111", 1}},
       {{"new", "555", 5}, {"x", "112", 1}},
       {"moved new old", "changed x"}},
      {"a name met is never the source of a move",
       {{"a", "555", 5}},
       {{"copy", "555", 5}, {"a", "555", 5}},
       {"new copy"}},
      {"the same size alone is no move",
       {{"old", "555", 5}},
       {{"new", "556", 5}},
       {"new new", "missing old"}},
      {"twins move from the listed names in the list's order",
       {{"q", "000", 0}, {"p", "000", 0}, {"r", "000", 0}},
       {{"m2", "000", 0}, {"m1", "000", 0}},
       {"moved m2 q", "moved m1 p", "missing r"}},
      {"more new names than sources",
       {{"p", "000", 0}},
       {{"m1", "000", 0}, {"m2", "000", 0}},
       {"moved m1 p", "new m2"}},
      {"an empty list", {}, {{"a", "111", 1}}, {"new a"}},
      {"an empty run", {{"a", "111", 1}}, {}, {"missing a"}},
      {"the first line of a name counts",
       {{"a", "111", 1}, {"a", "222", 2}},
       {{"a", "111", 1}},
       {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Audited(c.listed, c.run), c.lines) << c.what;
  }
}

TEST(AuditTest, CountsWhatItReports) {
  AuditCounts counts;
  // The pair "from" and "to" shares fingerprint and size, so it counts once as moved and adds
  // nothing to new or missing.
  Audited({{"same", "111", 1},
           {"edit", "222", 2},
           {"gone", "333", 3},
           {"from", "444", 4}},
          {{"same", "111", 1},
           {"edit", "999", 2},
           {"to", "444", 4},
           {"added", "555", 5}},
          &counts);
  EXPECT_EQ(counts.unchanged, 1u);
  EXPECT_EQ(counts.changed, 1u);
  EXPECT_EQ(counts.moved, 1u);
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.missing, 1u);
  EXPECT_TRUE(counts.Differs());
  // The same `counts` is used again: Audited assigns it whole, so the differences of the first
  // audit don't linger.
  Audited({{"same", "111", 1}}, {{"same", "111", 1}}, &counts);
  EXPECT_FALSE(counts.Differs());
}

TEST(AuditLineTest, WritesAWordAndTheNameEscapedAsSumLinesAre) {
  struct Case {
    AuditLine line;
    bool escape;
    char end;
    const char* text;
  };
  // Each line of a move is marked by itself: the leading backslash stands only on the line whose
  // own name had to be escaped. Without escaping, names go out as they are, and the end character
  // closes both lines of a move.
  const Case cases[] = {
      {{AuditChange::kChanged, "a b", {}}, true, '\n', "changed  a b\n"},
      {{AuditChange::kNew, "n", {}}, true, '\n', "new  n\n"},
      {{AuditChange::kMissing, "gone", {}}, true, '\n', "missing  gone\n"},
      {{AuditChange::kMoved, "to", "from"},
       true,
       '\n',
       "moved  to\nfrom  from\n"},
      {{AuditChange::kNew, "new\nline", {}}, true, '\n', "\\new  new\\nline\n"},
      {{AuditChange::kMoved, "back\\slash", "plain"},
       true,
       '\n',
       "\\moved  back\\\\slash\nfrom  plain\n"},
      {{AuditChange::kMoved, "plain", "new\nline"},
       true,
       '\n',
       "moved  plain\n\\from  new\\nline\n"},
      {{AuditChange::kNew, "back\\slash", {}},
       false,
       '\n',
       "new  back\\slash\n"},
      {{AuditChange::kMoved, "a\nb", "c"}, false, '\0', "moved  a\nb|from  c|"},
  };
  for (const Case& c : cases) {
    // Text already in the string must survive, as the function appends.
    std::string out = "before\n";
    AppendAuditLine(out, c.line, c.escape, c.end);
    // The expected text is a C string, which would end at its first NUL, so the comparison needs a
    // visible character instead.
    std::replace(out.begin(), out.end(), '\0', '|');  // NUL shown as '|'
    EXPECT_EQ(out, std::string("before\n") + c.text) << c.text;
  }
}

TEST(AuditLineTest, SummarizesEveryCount) {
  AuditCounts counts;
  counts.unchanged = 5;
  counts.changed = 1;
  counts.added = 2;
  counts.moved = 3;
  counts.missing = 4;
  // The total is of the run's files, 5 + 1 + 2 + 3 = 11; the 4 missing ones are not in it.
  EXPECT_EQ(AuditSummary("list.qfp", counts),
            "list.qfp: 11 files, 5 unchanged, 1 changed, 2 new, 3 moved, 4 "
            "missing");
  // The first field is the unchanged count; a total of one takes the singular "file".
  EXPECT_EQ(AuditSummary("l", AuditCounts{1, 0, 0, 0, 0}),
            "l: 1 file, 1 unchanged, 0 changed, 0 new, 0 moved, 0 missing");
}

}  // namespace
}  // namespace quickfp
