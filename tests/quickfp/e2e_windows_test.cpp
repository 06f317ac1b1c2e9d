// End to end on Windows: quickfp.exe started with raw command lines, its
// standard output bytes, its standard error and its exit code.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <regex>
#include <string>
#include <vector>

#include "folder_test_windows.h"
#include "reference_fingerprint.h"
#include "spawn_windows.h"

namespace quickfp {
namespace {

using testing_support::RunCommandLine;
using testing_support::RunResult;
using testing_support::StdoutTo;
using testing_support::ToolPath;

// Starts the tool with command lines passed whole and unsplit, and checks the bytes, the error
// text and the exit code that come back. RunCommandLine does the starting, and IsReport recognises
// an exception report whatever address it names. Several tests share one content of thirty A, so
// one constant serves as their expected report. Others cover files held by another handle, outputs
// that fail and memory that runs out, the last with a second executable that takes its failure
// point from the environment. The final test reads resources out of the executable without running
// it.
std::string Narrow(const std::wstring& text) {
  return std::string(text.begin(), text.end());  // for messages only
}

using WindowsToolTest = testing_support::WindowsFolderTest;

// Three values of 65, the code of A, then the size 30, each line ending in CR LF.
const std::string kReport = "656565\r\n30\r\n";
const std::string kThirtyA(30, 'A');
// The number of the failing build's first allocation that fails.
constexpr wchar_t kFailAllocationsFrom[] = L"QUICKFP_FAIL_ALLOCATIONS_FROM";

// Whether `err` is exactly the failure report of `class_name` and `message`
// (without its full stop) from the module `module`.
bool IsReport(const std::string& err, const std::string& class_name,
              const std::string& message,
              const std::string& module = "quickfp.exe") {
  // Puts a backslash before full stops and round brackets, so the dot in quickfp.exe matches only
  // a dot. The class name goes into the pattern as it stands and must hold no special characters.
  const auto literal = [](const std::string& text) {
    return std::regex_replace(text, std::regex("[.()]"), "\\$&");
  };
  return std::regex_match(
      err,
      std::regex("Exception " + class_name + " in module " + literal(module) +
                 " at [0-9A-F]{16}\\.\r\n" + literal(message) + "\\.\r\n\r\n"));
}

TEST_F(WindowsToolTest, SplitsTheCommandLineAsWindowsParentsWriteIt) {
  // Both files hold the same bytes, so either name gives the same report. Paths also go into lines
  // without quotes, so the folder's own path must hold no space.
  const std::wstring file = File(L"a.bin", kThirtyA);
  File(L"a b.bin", kThirtyA);
  const std::wstring tool = ToolPath();
  const std::wstring d = dir_;
  struct Case {
    std::wstring line;
    std::string out;
  };
  // Quotes may open and close inside a word: -"md"5 is read as -md5, and a" "b.bin as a b.bin. A
  // quote left open runs to the end of the line. Empty quoted words count for nothing, even in
  // front of the program name, so -md5 is still taken as the first argument.
  const std::vector<Case> cases = {
      {tool + L" -md5 " + file, kReport},
      {L"\"" + tool + L"\" -md5 " + file, kReport},
      {L"\"C:\\Program Files\\quickfp\\quickfp.exe\" -md5 " + file, kReport},
      {L"quickfp\t-md5\t" + file + L"\t", kReport},
      {L"quickfp \"-md5\" \"" + file + L"\"", kReport},
      {L"quickfp -\"md\"5 " + d + L"\\a.\"b\"in", kReport},
      {L"quickfp \"\" -md5 \"\" \"\"\"\" " + file, kReport},
      {L"\"\" quickfp -md5 " + file, kReport},
      {L"quickfp -md5 \"   " + file + L"  \"", kReport},
      {L"quickfp -md5 \"" + d + L"\\a b.bin", kReport},
      {L"quickfp -md5 " + d + L"\\a\" \"b.bin", kReport},
      {L"quickfp -md5 " + file + L" extra \"more args\" -md5", kReport},
      // Silent: no request, a switch that differs, no usable path.
      {L"quickfp", ""},
      {L"quickfp -md5", ""},
      {L"quickfp -MD5 " + file, ""},
      {L"quickfp /md5 " + file, ""},
      {L"quickfp --md5 " + file, ""},
      {L"quickfp \" -md5\" " + file, ""},
      {L"quickfp x -md5 " + file, ""},
      {L"quickfp -md5 \"\"", ""},
      {L"quickfp -md5 \"  \t \"", ""},
      {L"quickfp -md5 " + d, ""},
      {L"quickfp -md5 " + d + L"\\missing.bin", ""},
      {L"quickfp -md5 " + d + L"\\no\\such\\a.bin", ""},
      {L"quickfp -md5 " + d + L"\\a*.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.line));
    const RunResult result = RunCommandLine(c.line);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WindowsToolTest, ANameInAnyScriptReachesTheOpen) {
  // Accented Latin, Chinese, Cyrillic and a character beyond U+FFFF, which takes two UTF-16 units.
  // No single legacy code page holds them all, so a conversion to one would lose the name.
  const std::wstring file =
      File(L"\u00E9t\u00E9-\u4E2D\u6587-\u0416-\U0001F600.bin", kThirtyA);
  EXPECT_EQ(RunCommandLine(L"quickfp -md5 \"" + file + L"\"").out, kReport);
}

TEST_F(WindowsToolTest, AnotherHolderStopsTheReportOnlyWhereItsSharingDoes) {
  const std::wstring file = File(L"held.bin", kThirtyA);
  struct Case {
    const char* holder;
    DWORD access;
    DWORD sharing;
    std::string out;
  };
  // Windows checks both ways: the holder's sharing must allow the tool's reading, and the tool's
  // sharing must allow the holder's access. The first case breaks the first rule and the deleter
  // breaks the second, while the two writers pass because the tool shares writing. A refused open
  // still gives an empty line and 0, as the file exists.
  const Case cases[] = {
      {"a reader that shares nothing", GENERIC_READ, 0, "\r\n0\r\n"},
      {"a writer that shares reading and writing", GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, kReport},
      {"a reader and writer that shares everything",
       GENERIC_READ | GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kReport},
      // Whoever may delete the file needs the tool to share deleting.
      {"a deleter that shares reading and writing", DELETE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, "\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    HANDLE holder =
        ::CreateFileW(file.c_str(), c.access, c.sharing, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    // The holder stays open during the run and is closed straight after it, or it would stand in
    // the way of the next case.
    const RunResult result = RunCommandLine(L"quickfp -md5 " + file);
    ::CloseHandle(holder);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(WindowsToolTest, AFileShorterThanItsSizeIsAReadError) {
  // Through Z:, a Linux attribute file: a size of a page, a few bytes held.
  const std::wstring file = L"Z:\\sys\\devices\\system\\cpu\\online";
  if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no sysfs attribute file here";
  }
  const RunResult result = RunCommandLine(L"quickfp -md5 " + file);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(IsReport(result.err, "EReadError", "Stream read error"))
      << result.err;
}

TEST_F(WindowsToolTest, ASparseFileGivesItsFullSize) {
  const std::wstring file = File(L"sparse.bin", "");
  // Opened with no sharing, so this handle must be closed before the tool runs, which otherwise
  // could not read the file.
  HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD unused = 0;
  // Where the file system has no sparse files, the size is all that counts.
  ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused,
                    nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = 5LL << 30;
  // SetEndOfFile sets the size at the current position, so the pointer has to move to 5368709120
  // first.
  ASSERT_TRUE(::SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
  ASSERT_TRUE(::SetEndOfFile(handle));
  ::CloseHandle(handle);
  EXPECT_EQ(RunCommandLine(L"quickfp -md5 " + file).out,
            "000\r\n5368709120\r\n");
}

TEST_F(WindowsToolTest, OutputFailuresEndWithAReportAndExitCodeOne) {
  const std::wstring file = File(L"a.bin", kThirtyA);
  struct Case {
    StdoutTo stdout_to;
    const char* message;
  };
  // ERROR_NO_DATA: the pipe is being closed.
  for (const Case& c : {Case{StdoutTo::kNoHandle, "I/O error 105"},
                        Case{StdoutTo::kInvalidHandle, "I/O error 105"},
                        Case{StdoutTo::kClosedPipe, "I/O error 232"},
                        Case{StdoutTo::kFullDisk, "I/O error 112"}}) {
    SCOPED_TRACE(c.message);
    const RunResult result =
        RunCommandLine(L"quickfp -md5 " + file, {.stdout_to = c.stdout_to});
    // Skipping leaves the whole test, so the case that may not be possible stands last, after the
    // others have been checked.
    if (result.status == testing_support::kNotStarted) {
      GTEST_SKIP() << "no full device here";
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(IsReport(result.err, "EInOutError", c.message)) << result.err;
  }
  // Nothing to write, nothing to fail.
  const RunResult silent =
      RunCommandLine(L"quickfp -md5", {.stdout_to = StdoutTo::kNoHandle});
  EXPECT_EQ(silent.err, "");
  EXPECT_EQ(silent.status, 0);
}

TEST_F(WindowsToolTest, MemoryRunningOutAtAnyPointEndsInAReportOrTheReport) {
  const std::wstring file = File(L"a.bin", kThirtyA);
  int reported = 0;
  bool normal = false;
  // Allocation N fails, and every one after it, for N = 1, 2, ... until the
  // run needs fewer than N.
  for (int first = 1; first <= 1000 && !normal; ++first) {
    SCOPED_TRACE(first);
    ASSERT_TRUE(::SetEnvironmentVariableW(kFailAllocationsFrom,
                                          std::to_wstring(first).c_str()));
    const RunResult result =
        RunCommandLine(L"quickfp_failing_alloc -md5 " + file,
                       {.program = L"quickfp_failing_alloc.exe"});
    // The limit moves up by one each time: if a run makes seven allocations and needs them all, it
    // fails for 1 to 7 and is normal at 8, which ends the loop.
    normal = result.status == 0;
    if (normal) {
      EXPECT_EQ(result.out, kReport);
      EXPECT_EQ(result.err, "");
    } else {
      ++reported;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.status, 1);
      EXPECT_TRUE(IsReport(result.err, "EOutOfMemory", "Out of memory",
                           "quickfp_failing_alloc.exe"))
          << result.err;
    }
  }
  ::SetEnvironmentVariableW(kFailAllocationsFrom, nullptr);
  EXPECT_TRUE(normal);
  // If the variable went unread, the first run would be normal and no failure would have been
  // tested.
  EXPECT_GT(reported, 0);
}

TEST_F(WindowsToolTest, RandomFilesMatchTheReference) {
  std::uint64_t state = 0x9F45AC0E;
  for (int i = 0; i < 40; ++i) {
    const std::size_t size = static_cast<std::size_t>(state >> 33) % 100001;
    const std::string bytes = testing_support::RandomBytes(state, size);
    const std::wstring file = File(L"random" + std::to_wstring(i), bytes);
    const RunResult result = RunCommandLine(L"quickfp -md5 " + file);
    ASSERT_EQ(result.out, testing_support::ReferenceReport(bytes))
        << "file " << i << " of " << size << " bytes";
    ASSERT_EQ(result.status, 0);
  }
}

TEST(SpawnHelper, KillsAChildThatOutlivesItsDeadline) {
  // Left suspended, the child never ends and never closes its pipes.
  const RunResult result = RunCommandLine(
      L"quickfp -md5 x", {.deadline_ms = 300, .suspended = true});
  // The file x need not exist, since the child never gets to run. What counts is that
  // RunCommandLine gives up after its deadline of 300 ms instead of waiting for the pipes to
  // close.
  EXPECT_EQ(result.status, testing_support::kTimedOut);
  EXPECT_EQ(result.out, "");
}

TEST(WindowsExecutable, CarriesItsVersionAndManifest) {
  const std::wstring tool = ToolPath();
  DWORD unused = 0;
  std::vector<char> info(::GetFileVersionInfoSizeW(tool.c_str(), &unused));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(
      tool.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  // VerQueryValueW gives a pointer into info, and the text is copied out of it. A missing key
  // gives an empty string, which then shows up as a mismatch. In the path, 0409 is US English and
  // 04B0 is 1200, the Unicode code page.
  const auto text = [&](const wchar_t* key) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path =
        L"\\StringFileInfo\\040904B0\\" + std::wstring(key);
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length)) {
      return std::wstring();
    }
    return std::wstring(static_cast<const wchar_t*>(value));
  };
  // The project's version, as CMake configured it into the resource.
  EXPECT_EQ(text(L"ProductVersion"), L"" QUICKFP_VERSION);

  HMODULE image =
      ::LoadLibraryExW(tool.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  // Type 24 is RT_MANIFEST, and 1 is the id under which an executable carries its own manifest.
  HRSRC found =
      ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  // The text is copied with its explicit size, as a resource need not end in a zero, and before
  // FreeLibrary, which takes its memory away.
  const std::string manifest(
      static_cast<const char*>(::LockResource(::LoadResource(image, found))),
      ::SizeofResource(image, found));
  ::FreeLibrary(image);
  // The manifest is linked in: without it, paths past MAX_PATH fail.
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
}

}  // namespace
}  // namespace quickfp
