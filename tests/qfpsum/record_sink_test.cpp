// The records of qfpsum's modes as lines: a file's, a check's verdict and an
// audit's difference, in the text format and with -z.
#include "record_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "system_info.h"

namespace quickfp {
namespace {

// Appends one record of each kind to a string through AppendRecord and compares the exact bytes.
// The LineStyle passed along picks the form: escaped text lines, raw lines ended by NUL, or JSON
// objects. The tests share this helper, which works for each record type because AppendRecord is
// called with the type it is given.
template <typename Record>
std::string Formatted(const Record& record, LineStyle style) {
  // The seven characters already there must survive, since records are appended to a buffer that
  // may hold others. They are cut off again below, so an AppendRecord that put its text first or
  // cleared the string would fail the comparison.
  std::string out = "before\n";
  AppendRecord(out, record, style);
  return out.substr(7);
}

// With a newline as the end, a newline within a name has to be escaped or it would split the line.
// A NUL cannot occur in a path, so the style below can leave names raw.
constexpr LineStyle kText{.escape = true, .end = '\n'};
constexpr LineStyle kZero{.escape = false, .end = '\0'};

TEST(AppendRecord, WritesAFilesLine) {
  const FileRecord plain{"a1b2", 12, "dir/name"};
  EXPECT_EQ(Formatted(plain, kText), "a1b2 12  dir/name\n");
  const FileRecord odd{"a1b2", 0, "new\nline"};
  EXPECT_EQ(Formatted(odd, kText), "\\a1b2 0  new\\nline\n");
  // The length is spelled out because a string built from the literal alone would stop at the NUL:
  // 16 characters and the NUL make 17. The escaped form above also gets a backslash at the very
  // start of its line, which tells a reader to undo the escapes.
  EXPECT_EQ(Formatted(odd, kZero), std::string("a1b2 0  new\nline\0", 17));
}

TEST(AppendRecord, WritesACheckVerdict) {
  struct Case {
    CheckVerdict verdict;
    LineStyle style;
    std::string line;
  };
  // The first flag says that the list had the name escaped, the second that the name was cut. The
  // backslash in "back\slash" is doubled and the line marked only when the first flag is set and
  // the style escapes; with kZero the flag changes nothing.
  const Case cases[] = {
      {{"a", false, false, CheckOutcome::kOk}, kText, "a: OK\n"},
      // Escaped as the list had it.
      {{"back\\slash", true, false, CheckOutcome::kChanged},
       kText,
       "\\back\\\\slash: FAILED\n"},
      {{"back\\slash", false, false, CheckOutcome::kChanged},
       kText,
       "back\\slash: FAILED\n"},
      {{"back\\slash", true, false, CheckOutcome::kOk},
       kZero,
       std::string("back\\slash: OK\0", 15)},
      // Only the start of a name held.
      {{"long", false, true, CheckOutcome::kFailed},
       kText,
       "long...: FAILED open or read\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Formatted(c.verdict, c.style), c.line) << c.line;
  }
}

TEST(AppendRecord, WritesAMoveAsTwoLines) {
  // Each of the two lines is escaped by itself: the new name holds a newline, so its line is
  // marked with a backslash, while the line of the old name stays plain.
  EXPECT_EQ(
      Formatted(AuditLine{AuditChange::kMoved, "new\nname", "old"}, kText),
      "\\moved  new\\nname\nfrom  old\n");
  // Both halves get the style's own end, so a reader that splits at NUL sees two entries: 8 and 7
  // characters with a NUL after each, 17 in all.
  EXPECT_EQ(Formatted(AuditLine{AuditChange::kMoved, "b", "a"}, kZero),
            std::string("moved  b\0from  a\0", 17));
  EXPECT_EQ(Formatted(AuditLine{AuditChange::kMissing, "gone", ""}, kText),
            "missing  gone\n");
}

// With json set, names follow JSON's escaping and no backslash marks the start of the line, even
// for a verdict whose name was escaped in its list.
constexpr LineStyle kJson{.escape = true, .end = '\n', .json = true};
// With -z a JSON object still ends in a newline.
constexpr LineStyle kJsonZero{.escape = false, .end = '\0', .json = true};

// A code no system names is given by its number.
TEST(SystemErrorName, GivesTheNumberOfACodeWithoutAName) {
  EXPECT_EQ(SystemErrorName(-7), "-7");
}

TEST(AppendRecord, WritesJsonObjects) {
  // The records differ in type and cannot share a column, so each case holds the text already
  // formatted.
  struct Case {
    std::string formatted;
    std::string line;
  };
  // Bytes that are not UTF-8 become U+FFFD in the name, and the exact bytes follow in base64: 62
  // ff 64 gives "Yv9k". The literal is split after \xff because the d would otherwise be read as
  // another hex digit. The errno member is left out when the code is 0, and its expected name
  // comes from SystemErrorName, so no case depends on one platform's spelling.
  const Case cases[] = {
      {Formatted(FileRecord{"a1b2", 12, "dir/name"}, kJson),
       R"({"status":"ok","name":"dir/name","fingerprint":"a1b2","size":12})"
       "\n"},
      {Formatted(FileRecord{"a1b2", 0, "new\nline"}, kJsonZero),
       R"({"status":"ok","name":"new\nline","fingerprint":"a1b2","size":0})"
       "\n"},
      // A name that is not UTF-8: its bytes whole beside the lossy name.
      {Formatted(FileRecord{"a1", 1,
                            "b\xff"
                            "d"},
                 kJson),
       "{\"status\":\"ok\",\"name\":\"b\xef\xbf\xbd"
       "d\","
       R"("name_bytes":"Yv9k","fingerprint":"a1","size":1})"
       "\n"},
      {Formatted(FailedFile{"gone", "No such file or directory", ENOENT},
                 kJson),
       R"({"status":"failed","name":"gone","error":"No such file or directory","errno":")" +
           SystemErrorName(ENOENT) + "\"}\n"},
      {Formatted(FailedFile{"short", "File shorter than its size", 0}, kJson),
       R"({"status":"failed","name":"short","error":"File shorter than its size"})"
       "\n"},
      {Formatted(CheckVerdict{.name = "a",
                              .escaped = true,
                              .outcome = CheckOutcome::kOk,
                              .fingerprint = "f1",
                              .size = 3},
                 kJson),
       R"({"status":"ok","name":"a","fingerprint":"f1","size":3})"
       "\n"},
      {Formatted(CheckVerdict{.name = "a",
                              .outcome = CheckOutcome::kChanged,
                              .fingerprint = "f2",
                              .size = 4,
                              .listed_fingerprint = "f1",
                              .listed_size = 3},
                 kJson),
       R"({"status":"changed","name":"a","listed_fingerprint":"f1","listed_size":3,"fingerprint":"f2","size":4})"
       "\n"},
      {Formatted(CheckVerdict{.name = "long",
                              .cut = true,
                              .outcome = CheckOutcome::kMissing,
                              .error = "No such file or directory",
                              .code = ENOENT},
                 kJson),
       R"({"status":"missing","name":"long","cut":true,"error":"No such file or directory","errno":")" +
           SystemErrorName(ENOENT) + "\"}\n"},
      {Formatted(CheckVerdict{.name = "x",
                              .outcome = CheckOutcome::kFailed,
                              .error = "Permission denied",
                              .code = EACCES},
                 kJson),
       R"({"status":"failed","name":"x","error":"Permission denied","errno":")" +
           SystemErrorName(EACCES) + "\"}\n"},
      // A move is one object, its old name beside the new.
      {Formatted(AuditLine{AuditChange::kMoved, "new\tname", "o\xfe"}, kJson),
       R"({"status":"moved","name":"new\tname","from":")"
       "o\xef\xbf\xbd"
       R"(","from_bytes":"b/4="})"
       "\n"},
      {Formatted(AuditLine{AuditChange::kNew, "n", ""}, kJson),
       R"({"status":"new","name":"n"})"
       "\n"},
      {Formatted(AuditLine{AuditChange::kChanged, "c", ""}, kJson),
       R"({"status":"changed","name":"c"})"
       "\n"},
      {Formatted(AuditLine{AuditChange::kMissing, "m", ""}, kJson),
       R"({"status":"missing","name":"m"})"
       "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.formatted, c.line);
}

TEST(AppendRecord, WritesNoTextLineOfAFailure) {
  // Nothing is appended, so the helper cuts exactly at the end of its seven characters, which
  // yields an empty string.
  EXPECT_EQ(Formatted(FailedFile{"gone", "No such file", ENOENT}, kText), "");
}

}  // namespace
}  // namespace quickfp
