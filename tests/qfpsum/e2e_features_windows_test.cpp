// End to end on Windows: qfpsum.exe's wildcard operands, its audit of a
// tree, --exclude with Windows separators, its own output never listed,
// no progress line where standard error is no console, and a list of
// relative names that audits a copy of its tree anywhere.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "spawn_windows.h"
#include "sum_lines.h"
#include "tool_test_windows.h"

namespace quickfp {
namespace {

using testing_support::Names;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::StdoutTo;

// The system's text for `code`, as qfpsum gives it.
std::string SystemText(DWORD code) {
  // The text is asked of the system when the test runs, so the expected messages below follow
  // Windows' own wording for a Win32 code.
  return std::error_code(static_cast<int>(code), std::system_category())
      .message();
}

// Paths that come about without File or Dir, through a rename or as the tool's output, are added
// to made_ by the tests themselves.
class FeaturesWindowsTest : public testing_support::WindowsToolTest {
 protected:
  // A tree d of files whose sizes all differ.
  void Tree() {
    Dir(L"d");
    Dir(L"d\\sub");
    File(L"d\\b.txt", std::string(22, 'b'));
    File(L"d\\a.txt", std::string(1100, 'a'));  // large enough to move
    File(L"d\\c.log", std::string(33, 'c'));
    // The name goes in as UTF-16 with U+00E9, and the tests expect it in the output as the UTF-8
    // bytes C3 A9.
    File(L"d\\caf\u00E9.txt", std::string(44, 'e'));
    File(L"d\\sub\\x.txt", std::string(55, 'x'));
  }
};

// A pattern is replaced, where it stands among the operands, by its sorted matches. Repeats are
// kept: d\c.log named before and after d\*.txt is listed twice.
TEST_F(FeaturesWindowsTest, ExpandsWildcardOperandsInTheWalksOrder) {
  Tree();
  struct Case {
    // One command line string rather than a list of arguments, so that a case can put quotes
    // around a pattern.
    const wchar_t* args;
    std::string names;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {L"d\\*.txt", "d\\a.txt\nd\\b.txt\nd\\caf\xC3\xA9.txt\n", "", 0},
      {L"\"d\\*.txt\"", "d\\a.txt\nd\\b.txt\nd\\caf\xC3\xA9.txt\n", "", 0},
      {L"d/?.*", "d/a.txt\nd/b.txt\nd/c.log\n", "", 0},
      {L"d\\c.log d\\*.txt d\\c.log",
       "d\\c.log\nd\\a.txt\nd\\b.txt\nd\\caf\xC3\xA9.txt\nd\\c.log\n", "", 0},
      // A folder a pattern matches is walked with -r.
      {L"-r d\\s*", "d\\sub\\x.txt\n", "", 0},
      {L"d\\*.none d\\a.txt", "d\\a.txt\n",
       "qfpsum: d\\*.none: " + SystemText(ERROR_FILE_NOT_FOUND) + "\n", 1},
      {L"absent\\*", "",
       "qfpsum: absent\\*: " + SystemText(ERROR_PATH_NOT_FOUND) + "\n", 1},
  };
  for (const Case& c : cases) {
    const RunResult result = Qfpsum(c.args);
    EXPECT_EQ(Names(result.out), c.names) << testing::PrintToString(c.args);
    EXPECT_EQ(result.err, c.err) << testing::PrintToString(c.args);
    EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
  }
}

TEST_F(FeaturesWindowsTest, AuditsATreeAgainstItsSavedList) {
  Tree();
  // The list lies beside d, not in it, so the walks of d below do not meet it.
  File(L"list", Qfpsum(L"-r d").out);
  const RunResult same = Qfpsum(L"-r --audit=list d");
  EXPECT_EQ(same.out, "");
  EXPECT_EQ(same.status, 0) << same.err;
  // The bytes of a.txt vanish under one name and appear under another, which the audit must report
  // as one move, not as a new file and a missing one.
  ASSERT_TRUE(
      ::MoveFileW(Path(L"d\\a.txt").c_str(), Path(L"d\\z.txt").c_str()));
  made_.push_back(Path(L"d\\z.txt"));
  File(L"d\\b.txt", "now other bytes");
  ASSERT_TRUE(::DeleteFileW(Path(L"d\\c.log").c_str()));
  File(L"d\\n\u00E9w", "new");
  const RunResult audit = Qfpsum(L"-r --audit=list -j 3 d");
  // Changed, new and moved files come in the walk's order even with three jobs; the missing name
  // follows, as no walk comes across it.
  EXPECT_EQ(audit.out,
            "changed  d\\b.txt\nnew  d\\n\xC3\xA9w\nmoved  d\\z.txt\n"
            "from  d\\a.txt\nmissing  d\\c.log\n");
  EXPECT_EQ(audit.err,
            "qfpsum: list: 5 files, 2 unchanged, 1 changed, 1 new, 1 moved, "
            "1 missing\n");
  EXPECT_EQ(audit.status, 1);
  // Status 2 sets a list that cannot be read apart from status 1, which means that differences
  // were found.
  const RunResult no_list = Qfpsum(L"-r --audit=absent d");
  EXPECT_EQ(no_list.out, "");
  EXPECT_EQ(no_list.status, 2);
  // --update: the list rewritten by a new file moved over it, which then
  // audits clean; the moved name in the old one's place.
  const RunResult updated = Qfpsum(L"-r --audit=list --update d");
  // Updating still reports the differences with status 1; the rewritten list makes a difference to
  // the next audit, not to this one.
  EXPECT_EQ(updated.out, audit.out);
  EXPECT_EQ(updated.status, 1) << updated.err;
  std::ifstream in(std::filesystem::path(Path(L"list")), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string list((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  // Closed before the next --update, since Windows can refuse to replace a file while a stream
  // holds it open.
  in.close();
  // The entry for a.txt came first in the old list, so the first line must now be exactly what
  // summing z.txt prints.
  EXPECT_EQ(list.substr(0, list.find('\n') + 1), Qfpsum(L"d\\z.txt").out);
  // Lines are compared without regard to order, because z.txt keeps the old place of a.txt in the
  // list while a fresh walk puts it after b.txt. The text must end in a newline, as the next
  // line's start is reckoned from the newline found.
  const auto sorted_lines = [](const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted_lines(list), sorted_lines(Qfpsum(L"-r d").out));
  const RunResult clean = Qfpsum(L"-r --audit=list --update d");
  EXPECT_EQ(clean.out, "");
  EXPECT_EQ(clean.status, 0) << clean.err;
  WIN32_FIND_DATAW found = {};
  // No match means that the update left no file named list.qfpsum-* behind. FindFirstFileW reports
  // that with INVALID_HANDLE_VALUE, not null.
  const HANDLE left = ::FindFirstFileW(Path(L"list.qfpsum-*").c_str(), &found);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE);
  if (left != INVALID_HANDLE_VALUE) ::FindClose(left);
}

TEST_F(FeaturesWindowsTest, WritesJsonObjectsWithWin32ErrorNames) {
  File(L"caf\u00E9", "hello");
  const RunResult printed = Qfpsum(L"--json -j 1 caf\u00E9 gone");
  // Both results go to standard output, the failure as an object with an error in place of
  // fingerprint and size. The fingerprint is a string, which keeps leading zeros that a JSON
  // number could not have.
  EXPECT_EQ(printed.out,
            "{\"status\":\"ok\",\"name\":\"caf\xC3\xA9\",\"fingerprint\":"
            "\"000\",\"size\":5}\n"
            "{\"status\":\"failed\",\"name\":\"gone\",\"error\":\"File not "
            "found\",\"errno\":\"ERROR_FILE_NOT_FOUND\"}\n");
  EXPECT_EQ(printed.status, 1);
  // A name's '\\' is escaped as JSON wants it, though no line escapes it.
  Tree();
  File(L"list", Qfpsum(L"d\\b.txt").out);
  const RunResult checked = Qfpsum(L"-c --json list");
  EXPECT_EQ(checked.out,
            "{\"status\":\"ok\",\"name\":\"d\\\\b.txt\",\"fingerprint\":"
            "\"98980\",\"size\":22}\n");
  EXPECT_EQ(checked.status, 0) << checked.err;
}

TEST_F(FeaturesWindowsTest, ExcludesWithEitherSeparator) {
  Tree();
  struct Case {
    const wchar_t* args;
    std::string names;
  };
  const Case cases[] = {
      {L"-r --exclude=*.txt d", "d\\c.log\n"},
      {L"-r --exclude=sub\\*.txt --exclude=c* d", "d\\a.txt\nd\\b.txt\n"},
      {L"-r --exclude=sub/ --exclude=?.txt d",
       "d\\c.log\nd\\caf\xC3\xA9.txt\n"},
      {L"-r --exclude=caf\u00E9.* --exclude=sub d",
       "d\\a.txt\nd\\b.txt\nd\\c.log\n"},
  };
  for (const Case& c : cases) {
    const RunResult result = Qfpsum(c.args);
    EXPECT_EQ(Names(result.out), c.names) << testing::PrintToString(c.args);
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

TEST_F(FeaturesWindowsTest, NeverListsItsOwnOutputNorShowsProgressOnAPipe) {
  Tree();
  RunOptions to_file;
  to_file.stdout_to = StdoutTo::kFile;
  to_file.stdout_file = Path(L"d\\sums.qfp");
  made_.push_back(to_file.stdout_file);
  const RunResult walk = Qfpsum(L"-r --progress d", to_file);
  EXPECT_EQ(
      Names(walk.out),
      "d\\a.txt\nd\\b.txt\nd\\c.log\nd\\caf\xC3\xA9.txt\nd\\sub\\x.txt\n");
  EXPECT_EQ(walk.err, "");
  EXPECT_EQ(walk.status, 0);
  // Listed once the output goes elsewhere, which shows that the file was left out above for being
  // the output, not for its name.
  EXPECT_NE(Qfpsum(L"-r d").out.find("d\\sums.qfp"), std::string::npos);
}

TEST_F(FeaturesWindowsTest, ARelativeListAuditsACopyAtAnotherPathFromAnywhere) {
  // Two trees with the same contents, a\tree and b\copy, differ in both parent and own name, so a
  // match can rest on nothing but the names below the root.
  for (const wchar_t* root : {L"a", L"b"}) {
    const std::wstring tree =
        std::wstring(root) + (root[0] == L'a' ? L"\\tree" : L"\\copy");
    Dir(root);
    Dir(tree);
    Dir(tree + L"\\sub");
    File(tree + L"\\a.txt", std::string(1100, 'a'));
    File(tree + L"\\sub\\caf\u00E9.txt", std::string(2200, 'e'));
  }
  RunOptions made;
  made.stdout_to = StdoutTo::kFile;
  made.stdout_file = Path(L"list");
  made_.push_back(made.stdout_file);
  // The tree is given by its absolute path, yet the saved names start below it.
  const RunResult saved =
      Qfpsum(L"-r --relative \"" + Path(L"a\\tree") + L"\"", made);
  EXPECT_EQ(Names(saved.out), "a.txt\nsub\\caf\xC3\xA9.txt\n");
  ASSERT_EQ(saved.status, 0) << saved.err;
  struct Case {
    std::wstring where;  // below the test's folder
    std::wstring args;
    std::string list;  // as the summary names it
  };
  const std::wstring list = L"\"" + Path(L"list") + L"\"";
  // The root is given as a path with either separator, as '.', by leaving it out, and through -C:
  // from a, -C ..\b makes copy mean b\copy. The summary repeats the list's path as typed.
  const Case cases[] = {
      {L"", L"--audit=list b\\copy", "list"},
      {L"", L"--audit=list b/copy/", "list"},
      {L"b\\copy", L"--audit=..\\..\\list .", "..\\..\\list"},
      {L"b\\copy", L"--audit=..\\..\\list", "..\\..\\list"},
      {L"a", L"-C ..\\b --audit=..\\list copy", "..\\list"},
      {L"a", L"-j 3 --audit=..\\list ..\\b\\copy", "..\\list"},
  };
  for (const Case& c : cases) {
    RunOptions in;
    in.working_directory = c.where.empty() ? dir_ : Path(c.where);
    const RunResult audit = Qfpsum(L"-r --relative " + c.args, in);
    EXPECT_EQ(audit.out, "") << testing::PrintToString(c.args);
    EXPECT_EQ(audit.err, "qfpsum: " + c.list +
                             ": 2 files, 2 unchanged, 0 changed, 0 new, 0 "
                             "moved, 0 missing\n")
        << testing::PrintToString(c.args);
    EXPECT_EQ(audit.status, 0) << testing::PrintToString(c.args);
  }
  // A check of the relative list from anywhere, against the root -C names.
  RunOptions elsewhere;
  // Directly in a there is no a.txt or sub, only tree, so the names can be found only if they are
  // resolved against the folder given to -C.
  elsewhere.working_directory = Path(L"a");
  const RunResult check =
      Qfpsum(L"-C \"" + Path(L"b\\copy") + L"\" -c " + list, elsewhere);
  EXPECT_EQ(check.out, "a.txt: OK\nsub\\caf\xC3\xA9.txt: OK\n");
  EXPECT_EQ(check.status, 0) << check.err;
  // A folder that cannot be entered ends the run with status 2 and nothing on standard output,
  // rather than walking '.' where it started.
  const RunResult gone = Qfpsum(L"-C absent -r .");
  EXPECT_EQ(gone.out, "");
  EXPECT_EQ(gone.err, "qfpsum: cannot change to 'absent': " +
                          SystemText(ERROR_FILE_NOT_FOUND) + "\n");
  EXPECT_EQ(gone.status, 2);
}

}  // namespace
}  // namespace quickfp
