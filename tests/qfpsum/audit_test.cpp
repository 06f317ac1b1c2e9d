// The audit's saved list and its comparison with a run's files.
#include "audit.h"

#include <gtest/gtest.h>
#include <quickfp/record_reader.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quickfp {
namespace {

// Feeds small saved lists and runs, made by hand, to the audit in memory and compares what it
// reports with the expected lines, counts and updated list. A Listed is one entry of either side.
// Audited and Updated share one order of calls: add the listed entries, build the index, move the
// list into an Audit, take the run's files in order, then finish, and read the results after that.
// Other tests look at parts alone: finding names, packing fingerprints, reading a list's text, and
// formatting the report lines and the summary.
struct Listed {
  std::string name;
  std::string fingerprint;
  std::int64_t size;
};

// The lines an audit of `run` against `listed` gives, as "word name[ old]".
std::vector<std::string> Audited(const std::vector<Listed>& listed,
                                 const std::vector<Listed>& run,
                                 AuditCounts* counts = nullptr) {
  SavedList list;
  for (const Listed& entry : listed) {
    list.Add(entry.name, entry.fingerprint, entry.size);
  }
  // Find depends on the index and gives kNone once it is dropped, so the index is built after the
  // last Add and before the audit takes the list over.
  list.Index();
  std::vector<std::string> lines;
  Audit audit(std::move(list), [&](const AuditLine& line) {
    // Indexed by the value of AuditChange, so the words must stand in the order of its
    // enumerators; a reordered enum would label the lines wrongly.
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
  // Whether a new name is a move depends on files taken later: with `copy` taken before `a`, the
  // source `a` turns out to be still there. The lines are therefore complete only after this call,
  // and so are the counts.
  audit.Finish();
  if (counts != nullptr) *counts = audit.counts();
  return lines;
}

TEST(SavedListTest, FindsEachNameAndKeepsTheFirstLineOfOne) {
  SavedList list;
  std::vector<std::string> names;
  // Room for the 100000 numbered names and the two odd ones added after them.
  names.reserve(100002);
  // Enough names to grow the index and the arena many times, some long.
  for (int i = 0; i < 100000; ++i) {
    // Every thousandth name gets 300 more characters, so 100 of them are long, while a name such
    // as "dir/7" stays bare for the checks below.
    names.push_back("dir/" + std::to_string(i) +
                    std::string(i % 1000 == 0 ? 300 : 0, 'x'));
  }
  names.push_back(std::string((1 << 20) + 5, 'L'));  // longer than a block
  // An empty name is a name like any other and must be found at its own place, 100001.
  names.push_back("");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The size is the entry's position, so a lookup that ends at the wrong entry shows in its size
    // too.
    list.Add(names[i], "123", static_cast<std::int64_t>(i));
  }
  // A second line for a name already at position 7, with other figures. It gets position 100002,
  // the value of names.size().
  list.Add("dir/7", "999", 1);
  // Index returns how many lines repeat an earlier name, here the one just added.
  EXPECT_EQ(list.Index(), 1u);
  ASSERT_EQ(list.size(), names.size() + 1);
  // The repeated line keeps its position and counts in size(); it is marked, not removed.
  EXPECT_TRUE(list.Repeated(static_cast<std::uint32_t>(names.size())));
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For "dir/7" this must be 7 and not 100002, which shows that the first line of a name wins.
    const std::uint32_t found = list.Find(names[i]);
    ASSERT_EQ(found, i) << names[i].substr(0, 20);
    EXPECT_EQ(list.Name(found), names[i]);
    EXPECT_EQ(list.Size(found), static_cast<std::int64_t>(i));
    EXPECT_FALSE(list.Repeated(found));
  }
  // One past the last number, then a prefix that all the numbered names share: neither may match a
  // name that is merely close.
  EXPECT_EQ(list.Find("dir/100000"), SavedList::kNone);
  EXPECT_EQ(list.Find("dir/"), SavedList::kNone);
  // Dropping the index ends lookups by name, but access by position must go on working.
  list.DropIndex();
  EXPECT_EQ(list.Find("dir/7"), SavedList::kNone);
  EXPECT_EQ(list.Name(7), "dir/7");
}

TEST(SavedListTest, PackedFingerprintsKeepLeadingZerosApart) {
  // Several of these have equal values as numbers, such as 000 and 0000, or 001 and a bare 1, so
  // the packed form must also tell how many digits there were. The longest have 18 digits.
  const std::vector<std::string> digits = {"000",
                                           "0000",
                                           "001",
                                           "100",
                                           "1000",
                                           "999999999999999999",
                                           "099999999999999999"};
  for (std::size_t a = 0; a < digits.size(); ++a) {
    // Starting at a + 1 compares each pair once, 21 pairs for the seven strings.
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
  // A move needs the same fingerprint, the same size, a size of at least 1000 and exactly one
  // candidate on each side. The cases that refuse a move for another reason than smallness use
  // sizes from 4999 up, so that the limit cannot be what stops them. Expected lines follow the
  // run's order for changed, new and moved names, then the list's order for missing ones.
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
       {{"old", "555", 5000}, {"x", "111", 1}},
       {{"new", "555", 5000}, {"x", "112", 1}},
       {"moved new old", "changed x"}},
      {"a move of the smallest size that moves",
       {{"old", "555", 1000}},
       {{"new", "555", 1000}},
       {"moved new old"}},
      {"a name met is never the source of a move",
       {{"a", "555", 5000}},
       {{"copy", "555", 5000}, {"a", "555", 5000}},
       {"new copy"}},
      {"the same size alone is no move",
       {{"old", "555", 5000}},
       {{"new", "556", 5000}},
       {"new new", "missing old"}},
      {"the same fingerprint with a smaller size is no move",
       {{"old", "555", 5000}},
       {{"new", "555", 4999}},
       {"new new", "missing old"}},
      {"the same fingerprint with a larger size is no move",
       {{"old", "555", 5000}},
       {{"new", "555", 5001}},
       {"new new", "missing old"}},
      {"a file too small to have sampled enough never moves",
       {{"old", "123", 999}, {"tiny", "000", 5}},
       {{"new", "123", 999}, {"little", "000", 5}},
       {"new new", "new little", "missing old", "missing tiny"}},
      {"two sources for one new name: no move",
       {{"q", "777", 7000}, {"p", "777", 7000}},
       {{"m", "777", 7000}},
       {"new m", "missing q", "missing p"}},
      {"two new names for one source: no move",
       {{"p", "777", 7000}},
       {{"m1", "777", 7000}, {"m2", "777", 7000}},
       {"new m1", "new m2", "missing p"}},
      {"moves among unrelated keys each found",
       {{"a", "111", 1000}, {"b", "222", 2000}, {"c", "333", 3000}},
       {{"c2", "333", 3000}, {"b", "222", 2000}, {"a2", "111", 1000}},
       {"moved c2 c", "moved a2 a"}},
      {"an empty list", {}, {{"a", "111", 1}}, {"new a"}},
      {"an empty run", {{"a", "111", 1}}, {}, {"missing a"}},
      {"the first line of a name counts",
       {{"a", "111", 1}, {"a", "222", 2}},
       {{"a", "111", 1}},
       {}},
      {"a name listed twice is missing once",
       {{"a", "111", 1}, {"a", "111", 1}},
       {},
       {"missing a"}},
  };
  for (const Case& c : cases) {
    // The whole vectors are compared, so the order of the lines matters as much as their words.
    EXPECT_EQ(Audited(c.listed, c.run), c.lines) << c.what;
  }
}

TEST(AuditTest, CountsWhatItReports) {
  AuditCounts counts;
  // One entry for each count. `from` and `to` share fingerprint 444 and size 4000, so they make
  // one move and add nothing to the new or missing files.
  Audited({{"same", "111", 1},
           {"edit", "222", 2},
           {"gone", "333", 3},
           {"from", "444", 4000}},
          {{"same", "111", 1},
           {"edit", "999", 2},
           {"to", "444", 4000},
           {"added", "555", 5}},
          &counts);
  EXPECT_EQ(counts.unchanged, 1u);
  EXPECT_EQ(counts.changed, 1u);
  EXPECT_EQ(counts.moved, 1u);
  EXPECT_EQ(counts.added, 1u);
  EXPECT_EQ(counts.missing, 1u);
  EXPECT_TRUE(counts.Differs());
  // The counts are assigned afresh by Audited, so nothing of the first audit remains in them.
  // Unchanged files alone are no difference.
  Audited({{"same", "111", 1}}, {{"same", "111", 1}}, &counts);
  EXPECT_FALSE(counts.Differs());
}

TEST(AuditTest, AFailedFileAndANameLeftOutAreNoDifference) {
  SavedList list;
  list.Add("unreadable", "111", 1);
  list.Add("excluded", "222", 2000);
  list.Add("gone", "333", 3);
  list.Add("excluded2", "444", 4);
  list.Index();
  std::vector<std::string> lines;
  Audit audit(std::move(list), [&](const AuditLine& line) {
    lines.push_back(std::string(line.name));
  });
  // A failed file still counts as met: its listed name is not reported as missing. A failure of a
  // name the list does not hold gives no line at all.
  audit.TakeFailure("unreadable");
  audit.TakeFailure("never listed");
  // A file left out is no source of a move either.
  audit.Take("renamed", "222", 2000);
  std::vector<std::string> asked;
  // The predicate is asked for listed names that the run did not meet, in the list's order. It
  // holds for `excluded` and `excluded2`, which leaves `gone` as the one missing name. `renamed`
  // matches `excluded` in fingerprint and size, yet it is reported as new, because a name left out
  // cannot be its source.
  audit.Finish([&](std::string_view name) {
    asked.emplace_back(name);
    return name.starts_with("excluded");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"renamed", "gone"}));
  // Only the names not met are asked about.
  EXPECT_EQ(asked, (std::vector<std::string>{"excluded", "gone", "excluded2"}));
  EXPECT_EQ(audit.counts().missing, 1u);
  EXPECT_EQ(audit.counts().added, 1u);
}

TEST(SavedListTest, UnpacksTheDigitsItPacked) {
  for (const char* digits :
       {"000", "0000", "001", "100", "817192028681", "999999999999999999",
        "099999999999999999", "000000000000000000"}) {
    // The leading zeros must come back too: "000" has to return as three digits, not as "0".
    EXPECT_EQ(SavedList::UnpackFingerprint(SavedList::PackFingerprint(digits)),
              digits);
  }
}

// The list an audit that updates leaves of `listed` after `run` (a
// fingerprint "" for a file that failed), the names for which `left_out`
// holds left out, as "name fingerprint size".
std::vector<std::string> Updated(const std::vector<Listed>& listed,
                                 const std::vector<Listed>& run,
                                 const Audit::LeftOut& left_out = {}) {
  SavedList list;
  for (const Listed& entry : listed) {
    list.Add(entry.name, entry.fingerprint, entry.size);
  }
  list.Index();
  // The report lines are thrown away here. The last argument, which the other tests omit, asks for
  // an audit that can write an updated list.
  Audit audit(
      std::move(list), [](const AuditLine&) {}, true);
  for (const Listed& file : run) {
    if (file.fingerprint.empty()) {
      audit.TakeFailure(file.name);
    } else {
      audit.Take(file.name, file.fingerprint, file.size);
    }
  }
  // The update comes after this call, since it needs to know which names moved, which are missing
  // and which are left out.
  audit.Finish(left_out);
  std::vector<std::string> lines;
  audit.WriteUpdate([&](std::string_view name, std::string_view fingerprint,
                        std::int64_t size) {
    lines.push_back(std::string(name) + " " + std::string(fingerprint) + " " +
                    std::to_string(size));
  });
  return lines;
}

TEST(AuditUpdateTest, KeepsTheListsOrderAndPlacesNewNamesAfterTheNameBefore) {
  using Lines = std::vector<std::string>;
  // The second `a` repeats a name, so its figures 999 and 9 appear in no update. `skip` is in none
  // of the runs and stays because the predicate below holds for it, while `gone` is dropped
  // wherever it is not met.
  const std::vector<Listed> listed = {
      {"b", "111", 1},    {"a", "222", 2},     {"old", "0333", 3000},
      {"gone", "444", 4}, {"c", "555", 5},     {"a", "999", 9},
      {"skip", "666", 6}, {"locked", "777", 7}};
  struct Case {
    const char* what;
    std::vector<Listed> run;
    Lines list;
  };
  // In the second case `first` has no name before it and goes to the head. `new2` follows `b`, and
  // `new` follows `a`, although the run took `a` before `b`: listed names keep the list's order.
  // `renamed` takes the place of `old`, whose fingerprint and size it shares. `locked` failed, so
  // its old figures 777 and 7 stay.
  const Case cases[] = {
      {"nothing differs but the missing",
       {{"b", "111", 1},
        {"a", "222", 2},
        {"old", "0333", 3000},
        {"c", "555", 5},
        {"locked", "777", 7}},
       {"b 111 1", "a 222 2", "old 0333 3000", "c 555 5", "skip 666 6",
        "locked 777 7"}},
      {"changed in place, moved to the old place, new after the name before",
       {{"first", "010", 10},
        {"a", "223", 22},
        {"new", "888", 8},
        {"b", "111", 1},
        {"new2", "889", 9},
        {"renamed", "0333", 3000},
        {"c", "555", 5},
        {"after", "890", 1},
        {"locked", "", 0}},
       {"first 010 10", "b 111 1", "new2 889 9", "a 223 22", "new 888 8",
        "renamed 0333 3000", "c 555 5", "after 890 1", "skip 666 6",
        "locked 777 7"}},
      {"a name given twice: its first figures",
       {{"c", "556", 6}, {"c", "557", 7}},
       {"c 556 6", "skip 666 6"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Updated(listed, c.run,
                      [](std::string_view name) { return name == "skip"; }),
              c.list)
        << c.what;
  }
  // Before any listed name, and with no list at all.
  EXPECT_EQ(Updated({}, {{"x", "123", 4}, {"y", "124", 5}}),
            (Lines{"x 123 4", "y 124 5"}));
}

// The lines a saved list of `text` gives, read as ReadSavedList reads it.
struct ReadList {
  std::vector<std::string> names;
  ListFaults faults;
};
// Serves the text from memory through a RecordReader with NUL or newline as the line end, so that
// a list can be read without a file.
ReadList ReadOf(const std::string& text, bool zero) {
  std::size_t at = 0;
  RecordReader reader(
      [&](char* buffer, std::size_t count, int&) {
        // At most what is left of the text; once `at` reaches its end the count is 0, which tells
        // the reader that the input is over.
        const std::size_t n = std::min(count, text.size() - at);
        std::copy_n(text.data() + at, n, buffer);
        at += n;
        return std::optional<std::size_t>(n);
      },
      zero ? '\0' : '\n', 4096);
  SavedList list;
  ReadList read;
  int error = 0;
  // Improper lines are counted in the faults and passed over. They do not make the read fail, so
  // true is expected for every text.
  EXPECT_TRUE(ReadSavedList(reader, !zero, zero, list, read.faults, error));
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    // Copied into strings, since the list ends with this function.
    read.names.emplace_back(list.Name(i));
  }
  return read;
}

TEST(ReadSavedListTest, PassesOverLinesThatHoldTheOtherLineEnd) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string text;
    bool zero;
    std::vector<std::string> names;
    std::size_t improper;
    std::size_t other_ends;
  };
  // The s suffix keeps the NULs, which a plain C string would end at. The literals are split after
  // "\0" because a digit that follows would join the escape: "\0222" starts with the octal escape
  // \022. A text without the expected line end is one single line however many entries it holds,
  // hence one improper line for two entries.
  const std::vector<Case> cases = {
      {"lines ended by NUL read without -z",
       "111 1  a\0"s + "222 2  b\0"s,
       false,
       {},
       1,
       1},
      {"one such line among newline lines",
       "111 1  a\n222 2  b\0"s + "c\n333 3  d\n",
       false,
       {"a", "d"},
       1,
       1},
      {"lines ended by newline read with -z",
       "111 1  a\n222 2  b\n"s,
       true,
       {},
       1,
       1},
      {"a name with a newline, with -z",
       "111 1  a\nb\0"s + "222 2  c\0"s,
       true,
       {"a\nb", "c"},
       0,
       0},
      {"an improper line is no other end",
       "junk\n111 1  a\n"s,
       false,
       {"a"},
       1,
       0},
  };
  for (const Case& c : cases) {
    const ReadList read = ReadOf(c.text, c.zero);
    EXPECT_EQ(read.names, c.names) << c.what;
    EXPECT_EQ(read.faults.improper, c.improper) << c.what;
    // Counted within the improper lines, not beside them: "junk" raises `improper` alone.
    EXPECT_EQ(read.faults.other_ends, c.other_ends) << c.what;
  }
}

TEST(AuditLineTest, WritesAWordAndTheNameEscapedAsSumLinesAre) {
  struct Case {
    AuditLine line;
    bool escape;
    char end;
    // A C string ends at its first NUL, so the expected text shows a NUL as '|' and the output is
    // converted to match.
    const char* text;
  };
  // A backslash goes before the word whose own name had to be escaped. The two lines of a move are
  // judged separately, so either one can carry it without the other.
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
    // Text already in the string must survive, as the line is appended to it.
    std::string out = "before\n";
    AppendAuditLine(out, c.line, c.escape, c.end);
    std::replace(out.begin(), out.end(), '\0', '|');  // NUL shown as '|'
    EXPECT_EQ(out, std::string("before\n") + c.text) << c.text;
  }
}

TEST(AuditLineTest, SummarizesEveryCount) {
  AuditCounts counts;
  // All five values differ, so two counts printed in each other's place would show. The total of
  // 11 is 5 + 1 + 2 + 3: missing files are not among the files of the run.
  counts.unchanged = 5;
  counts.changed = 1;
  counts.added = 2;
  counts.moved = 3;
  counts.missing = 4;
  EXPECT_EQ(AuditSummary("list.qfp", counts),
            "list.qfp: 11 files, 5 unchanged, 1 changed, 2 new, 3 moved, 4 "
            "missing");
  // A total of one takes the singular "file".
  EXPECT_EQ(AuditSummary("l", AuditCounts{1, 0, 0, 0, 0}),
            "l: 1 file, 1 unchanged, 0 changed, 0 new, 0 moved, 0 missing");
}

}  // namespace
}  // namespace quickfp
