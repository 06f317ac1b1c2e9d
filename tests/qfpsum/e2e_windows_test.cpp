// End to end on Windows: qfpsum.exe over trees and lists with names that are
// not ASCII, long paths and files others hold open, against what
// quickfp.exe -md5 prints.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "e2e_cases.h"
#include "spawn_windows.h"
#include "sum_lines.h"
#include "tool_test_windows.h"

namespace quickfp {
namespace {

using testing_support::RunCommandLine;
using testing_support::RunResult;
using testing_support::StdoutTo;

// WideCharToMultiByte runs twice: with no buffer it returns the byte count, then it fills a string
// of that size. The length is passed explicitly, so no terminator is counted. Empty text returns
// early because the call fails on a length of zero.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        bytes.data(), size, nullptr, nullptr);
  return bytes;
}

// The system's own text for `code`, as qfpsum gives it: no full stop.
std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores a buffer of its own through `text`, hence
  // the cast, and LocalFree must release it. On failure `text` stays null and the length is 0,
  // which gives an empty string.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text != nullptr ? text : L"", length);
  ::LocalFree(text);
  // System messages usually end in a full stop and CR LF, so these are taken off the end one at a
  // time; the same characters inside the text stay.
  while (!wide.empty() && std::wstring_view(L"\r\n. ").find(wide.back()) !=
                              std::wstring_view::npos) {
    wide.pop_back();
  }
  return Utf8(wide);
}

// Keeps a path with spaces one argument. The path must not end in a backslash, which would escape
// the closing quote.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// What qfpsum prints before the name: quickfp.exe's two lines on one.
std::string QuickfpStart(const std::wstring& path) {
  return testing_support::FiguresOfReport(
      RunCommandLine(L"quickfp -md5 " + Quoted(path)).out);
}

// Byte i holds i mod 256, so byte 300 is 44. Content this regular lets a test change one byte and
// know what was there.
std::string Counting(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

class QfpsumWindowsTest : public testing_support::WindowsToolTest {
 protected:
  // The handles go first: Windows does not delete a file that is held open without
  // FILE_SHARE_DELETE, so cleanup in the base class must not meet one.
  void TearDown() override {
    for (HANDLE handle : held_) ::CloseHandle(handle);
    WindowsToolTest::TearDown();
  }

  // Holds `path` open for writing until the test ends, sharing as told.
  void Hold(const std::wstring& path, DWORD share) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    held_.push_back(file);
  }

  // The line qfpsum prints for the file at `path`, named `shown`.
  static std::string Line(const std::wstring& path, const std::wstring& shown) {
    return QuickfpStart(path) + "  " + Utf8(shown) + "\n";
  }
  std::string Line(const std::wstring& name) {
    return Line(Path(name), Path(name));
  }

  // Owned by the fixture; TearDown closes them.
  std::vector<HANDLE> held_;
};

TEST_F(QfpsumWindowsTest, WalksATreeInByteOrderWithQuickfpsFigures) {
  Dir(L"tree");
  File(L"tree\\a b.txt", "with a space in its name");
  File(L"tree\\caf\u00E9", "accented");
  File(L"tree\\\u65E5\u672C\u8A9E.txt", "CJK");
  // U+FF21 before U+1F600 in UTF-8's order; after it in UTF-16's.
  File(L"tree\\\uFF21", "full width");
  // In UTF-8 this name begins F0 9F and U+FF21 begins EF BC; in UTF-16 it begins D83D, below FF21.
  // A sort on wide strings would swap the two.
  File(L"tree\\\U0001F600", "beyond the BMP");
  File(L"tree\\empty", "");
  // Must add no line, whereas the empty file above must have one.
  Dir(L"tree\\empty-dir");
  Dir(L"tree\\sub");
  File(L"tree\\sub\\past-window", Counting(40000));
  File(L"tree\\sub\\B", "upper case sorts first");
  // Held for writing by others who let readers in, and by one who does not.
  Hold(File(L"tree\\shared", "written to"), FILE_SHARE_READ);
  Hold(File(L"tree\\locked", "no sharing"), 0);

  // The files of `sub` stand where `sub` itself sorts, after `shared` and before the CJK name,
  // whose first byte is E6. `locked` has no line here, only its error.
  const std::string expected =
      Line(L"tree\\a b.txt") + Line(L"tree\\caf\u00E9") + Line(L"tree\\empty") +
      Line(L"tree\\shared") + Line(L"tree\\sub\\B") +
      Line(L"tree\\sub\\past-window") + Line(L"tree\\\u65E5\u672C\u8A9E.txt") +
      Line(L"tree\\\uFF21") + Line(L"tree\\\U0001F600");
  const std::string error = "qfpsum: " + Utf8(Path(L"tree\\locked")) + ": " +
                            SystemText(ERROR_SHARING_VIOLATION) + "\n";
  // One job, several and the default must give identical bytes: the order of lines may not depend
  // on which thread finishes first.
  for (const wchar_t* jobs : {L"-j 1 ", L"-j 8 ", L""}) {
    SCOPED_TRACE(Utf8(jobs));
    const RunResult result =
        Qfpsum(jobs + std::wstring(L"-r ") + Path(L"tree"));
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, error);
    EXPECT_EQ(result.status, 1);
  }
  // The lines above only compare the two programs with each other. This literal also catches a
  // change that both of them share.
  EXPECT_EQ(QuickfpStart(Path(L"tree\\sub\\past-window")),
            "139608139776139944 40000");
}

TEST_F(QfpsumWindowsTest, TakesNamesAsTheCommandLineGivesThem) {
  const std::wstring cjk = File(L"\u65E5\u672C \u8A9E", "CJK and a space");
  const std::wstring plain = File(L"plain", "x");
  Dir(L"dir");
  // The third operand closes its quote in the middle of the path; command line parsing joins both
  // halves into one argument. The unquoted paths rely on a test directory without spaces.
  const RunResult result = Qfpsum(Quoted(cjk) + L" " + Path(L"missing") +
                                  L" \"" + dir_ + L"\"\\dir " + plain);
  EXPECT_EQ(result.out, Line(L"\u65E5\u672C \u8A9E") + Line(L"plain"));
  // Errors come in operand order, and neither stops the run: `plain`, the last operand, still gets
  // its line.
  EXPECT_EQ(result.err, "qfpsum: " + Utf8(Path(L"missing")) + ": " +
                            SystemText(ERROR_FILE_NOT_FOUND) +
                            "\nqfpsum: " + Utf8(Path(L"dir")) +
                            ": An operation is not supported on a directory\n");
  EXPECT_EQ(result.status, 1);
}

TEST_F(QfpsumWindowsTest, ReadsUtf8NamesFromANulSeparatedList) {
  const std::wstring names[] = {File(L"\u00E9t\u00E9", "summer"),
                                File(L"a b", std::string(30, 'A')),
                                File(L"\u65E5", Counting(40000))};
  std::string list;
  std::string expected;
  for (const std::wstring& name : names) {
    // The NUL is added as a char. As the literal "\0" it would add nothing, because a C string
    // ends at its first NUL.
    list += Utf8(name) + '\0';
    expected += Line(name, name);
  }
  const std::wstring list_path = File(L"list0", list);
  const RunResult result = Qfpsum(L"-0 --files-from=" + list_path);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
}

// cmd's `dir /b > list` and Windows editors end each line in CR LF; with -0
// a CR before the NUL stays, and no Windows name holds one.
TEST_F(QfpsumWindowsTest, ReadsAListWhoseLinesEndInCrLf) {
  const std::wstring a = File(L"a b", "summer");
  const std::wstring b = File(L"\u00E9t\u00E9", std::string(30, 'A'));
  const std::string names = Utf8(a) + "\r\n" + Utf8(b) + "\r\n";
  const RunResult listed =
      Qfpsum(L"--files-from=" + Quoted(File(L"crlf", names)));
  EXPECT_EQ(listed.out, Line(a, a) + Line(b, b));
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.status, 0);
  // The CR becomes part of the name, so no such file is found and nothing is printed.
  const RunResult nul = Qfpsum(L"-0 --files-from=" +
                               Quoted(File(L"crnul", Utf8(a) + "\r" + '\0')));
  EXPECT_EQ(nul.out, "");
  EXPECT_EQ(nul.status, 1);
}

// Notepad and PowerShell's UTF-8 begin a list with a byte order mark: it is
// no part of the first name; one later in the list is.
TEST_F(QfpsumWindowsTest, PassesOverAByteOrderMarkAtTheHeadOfAList) {
  const std::wstring a = File(L"a", "summer");
  const std::wstring b = File(L"b", std::string(30, 'A'));
  const std::string bom = "\xEF\xBB\xBF";
  const RunResult listed =
      Qfpsum(L"--files-from=" +
             Quoted(File(L"bom", bom + Utf8(a) + "\r\n" + Utf8(b) + "\r\n")));
  EXPECT_EQ(listed.out, Line(a, a) + Line(b, b));
  EXPECT_EQ(listed.err, "");
  EXPECT_EQ(listed.status, 0);
  // Here the mark stays in front of the second path, which then names no file; the first name is
  // still printed.
  const RunResult later =
      Qfpsum(L"--files-from=" +
             Quoted(File(L"later", Utf8(a) + "\r\n" + bom + Utf8(b) + "\r\n")));
  EXPECT_EQ(later.out, Line(a, a));
  EXPECT_EQ(later.status, 1);
}

TEST_F(QfpsumWindowsTest, FailsANameThatCannotBeAPathAndNoOther) {
  const std::wstring x1 = File(L"x1", "x1's bytes");
  // One unit longer than the longest path Windows takes.
  const std::string too_long(32767, 'a');
  // The part before the NUL is a real file. If the name were cut there, x1 would be read and a
  // second line for it would appear.
  const std::string with_nul = Utf8(x1) + '\0' + "garbage";
  // The good name comes last, so its line shows that the run goes on after both bad ones.
  const std::wstring list =
      File(L"names", with_nul + "\n" + too_long + "\r\n" + Utf8(x1) + "\n");
  const RunResult listed = Qfpsum(L"--files-from=" + Quoted(list));
  EXPECT_EQ(listed.out, Line(L"x1"));
  // Standard error shows the NUL escaped, the name quoted around it.
  const std::string shown_with_nul = "'" + Utf8(x1) + "'$'\\0''garbage'";
  EXPECT_EQ(listed.err, "qfpsum: " + shown_with_nul +
                            ": Name holds a NUL byte\nqfpsum: " + too_long +
                            ": " + SystemText(ERROR_FILENAME_EXCED_RANGE) +
                            "\n");
  EXPECT_EQ(listed.status, 1);
  // The figures on the bad lines are never compared, since neither name can be opened. The line
  // from Line() brings its own LF, so the list mixes both line endings.
  const std::wstring sums =
      File(L"sums", "000 0  " + with_nul + "\r\n" + Line(L"x1") + "000 0  " +
                        too_long + "\r\n");
  const RunResult checked = Qfpsum(L"-c " + Quoted(sums));
  // Standard output carries the NUL raw, unlike the escaped form on standard error.
  EXPECT_EQ(checked.out, with_nul + ": FAILED open or read\n" + Utf8(x1) +
                             ": OK\n" + too_long + ": FAILED open or read\n");
  EXPECT_EQ(checked.status, 1);
}

TEST_F(QfpsumWindowsTest, ChecksWithMd5sumsOptionsAndNulEndedLines) {
  const std::wstring a = File(L"\u00E9t\u00E9", "summer");
  const std::wstring gone = File(L"gone", "");
  // A NUL-ended list, names unescaped, read back with -c -z.
  const RunResult saved = Qfpsum(L"-z " + Quoted(a) + L" " + Quoted(gone));
  // Built while `gone` still exists, as Line() has quickfp.exe read it. Turning each LF into NUL
  // is enough because neither name holds one.
  std::string expected = Line(a, a) + Line(gone, gone);
  for (char& c : expected) c = c == '\n' ? '\0' : c;
  EXPECT_EQ(saved.out, expected);
  // The junk follows two good records, so the warning below must number it 3.
  const std::wstring list0 = File(L"list0", saved.out + "junk" + '\0');
  ASSERT_TRUE(::DeleteFileW(gone.c_str()));
  // Long options may be cut to a unique prefix, as with md5sum's --check, --ignore-missing and
  // --strict, and short ones may be joined.
  const RunResult checked =
      Qfpsum(L"--che --ign --stri -wz -j 2 " + Quoted(list0));
  // The deleted file leaves no trace in either stream. With the other file OK, only the malformed
  // line can be what makes the status 1.
  EXPECT_EQ(checked.out, Utf8(a) + ": OK" + '\0');
  EXPECT_EQ(checked.err,
            "qfpsum: " + Utf8(list0) +
                ": 3: improperly formatted fingerprint line\n"
                "qfpsum: WARNING: 1 line is improperly formatted\n");
  EXPECT_EQ(checked.status, 1);
}

TEST_F(QfpsumWindowsTest, ChecksASavedList) {
  const std::string counting = Counting(40000);
  const std::wstring names[] = {L"same", L"inside \u65E5", L"outside", L"gone"};
  std::wstring operands;
  for (const std::wstring& name : names) {
    File(name, counting);
    operands += Quoted(Path(name)) + L" ";
  }
  const RunResult saved = Qfpsum(operands);
  ASSERT_EQ(saved.status, 0) << saved.err;
  const std::wstring list = File(L"list", saved.out);
  // A sampled byte within the window; a byte past it; no file at all.
  std::string inside = counting;
  // Flips the lowest bit, turning 9 into 8. The size stays 40000, so only the fingerprint can show
  // the change.
  inside[9] ^= 1;
  File(names[1], inside);
  std::string outside = counting;
  // Byte 35000 goes from 184 to 185 and the check still says OK: the fingerprint does not sample
  // that byte, and the size is unchanged.
  outside[35000] ^= 1;
  File(names[2], outside);
  ASSERT_TRUE(::DeleteFileW(Path(names[3]).c_str()));

  const RunResult checked = Qfpsum(L"-c " + list);
  EXPECT_EQ(checked.out, Utf8(Path(names[0])) + ": OK\n" +
                             Utf8(Path(names[1])) + ": FAILED\n" +
                             Utf8(Path(names[2])) + ": OK\n" +
                             Utf8(Path(names[3])) + ": FAILED open or read\n");
  // The reason for the unreadable file comes first, then the summary warnings, unreadable files
  // before mismatches.
  EXPECT_EQ(checked.err,
            "qfpsum: " + Utf8(Path(names[3])) + ": " +
                SystemText(ERROR_FILE_NOT_FOUND) +
                "\n"
                "qfpsum: WARNING: 1 listed file could not be read\n"
                "qfpsum: WARNING: 1 computed fingerprint did NOT match\n");
  EXPECT_EQ(checked.status, 1);
}

TEST_F(QfpsumWindowsTest, WalksAndReadsPathsPastMaxPath) {
  std::wstring name = L"long";
  Dir(name);
  // Each turn adds 51 units and creates one level, since a parent must exist before its child.
  // From a path of 60 units, nine turns reach 519, not yet past 520, and the tenth reaches 570.
  while (Path(name).size() <= 2 * MAX_PATH) {
    name += L"\\" + std::wstring(50, L'd');
    Dir(name);
  }
  const std::wstring file = File(name + L"\\\u00E9", Counting(40000));
  ASSERT_GT(file.size(), 2u * MAX_PATH);
  const std::string line = Line(file, file);
  // The expected line comes from quickfp.exe, so this makes sure that it really read the long
  // path. The bytes are those of `past-window`, hence the same figures.
  EXPECT_EQ(line.substr(0, line.find("  ")), "139608139776139944 40000");
  for (const std::wstring& args : {L"-r " + Path(L"long"), file}) {
    const RunResult result = Qfpsum(args);
    EXPECT_EQ(result.out, line);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(QfpsumWindowsTest, AWriteErrorEndsTheRunWithStatusOne) {
  const std::wstring file = File(L"a", "x");
  struct Case {
    StdoutTo stdout_to;
    DWORD error;
  };
  // Writing to a pipe whose read end is closed gives ERROR_NO_DATA; ERROR_BROKEN_PIPE is what a
  // reader sees.
  for (const Case& c : {Case{StdoutTo::kClosedPipe, ERROR_NO_DATA},
                        Case{StdoutTo::kFullDisk, ERROR_DISK_FULL}}) {
    SCOPED_TRACE(c.error);
    // Two operands, yet the error must be reported once.
    const RunResult result =
        Qfpsum(file + L" " + file, {.stdout_to = c.stdout_to});
    EXPECT_EQ(result.err, "qfpsum: write error: " + SystemText(c.error) + "\n");
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(QfpsumWindowsTest, RefusesACommandLineItDoesNotTake) {
  for (const testing_support::CommandLineCase& c :
       testing_support::CommandLineCases()) {
    SCOPED_TRACE(c.args[0]);
    std::wstring line;
    for (const std::string& arg : c.args) {
      // Widening char by char is right only for ASCII. Nothing is quoted, so an argument with a
      // space would be split.
      line += L" " + std::wstring(arg.begin(), arg.end());  // ASCII
    }
    // Drops the leading space; a case needs at least one argument, or substr would throw.
    const RunResult result = Qfpsum(line.substr(1));
    testing_support::ExpectOutcome(c, result.out, result.err, result.status);
  }
}

TEST_F(QfpsumWindowsTest, AWriteErrorOfItsTextsIsReported) {
  for (const wchar_t* option : {L"--help", L"--version"}) {
    // These texts would otherwise end in success, so a failed write must override that status.
    const RunResult result = Qfpsum(option, {.stdout_to = StdoutTo::kFullDisk});
    EXPECT_EQ(result.err,
              "qfpsum: write error: " + SystemText(ERROR_DISK_FULL) + "\n");
    EXPECT_EQ(result.status, 1);
  }
}

}  // namespace
}  // namespace quickfp
