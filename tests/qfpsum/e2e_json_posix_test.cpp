// End to end on POSIX: qfpsum --json's exact bytes for a file, a failure, a
// check and an audit, its messages kept on standard error, and its objects
// left whole by concurrent runs into one pipe, -z or not.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "spawn_posix.h"
#include "tool_test_posix.h"

namespace quickfp {
namespace {

using testing_support::RunResult;
using testing_support::ShellTools;
using testing_support::ToolWrapper;

class JsonTest : public testing_support::ToolRunTest {};

TEST_F(JsonTest, WritesAnObjectALineAndKeepsItsMessages) {
  File("a", "hello");
  File("bad\xff", std::string(1200, 'b'));
  const RunResult printed = Qfpsum({"--json", "-j1", "a", "gone", "bad\xff"});
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(
      printed.out,
      R"({"status":"ok","name":"a","fingerprint":"000","size":5})"
      "\n"
      R"({"status":"failed","name":"gone","error":"No such file or directory","errno":"ENOENT"})"
      "\n"
      R"({"status":"ok","name":"bad)"
      "\xef\xbf\xbd"
      R"(","name_bytes":"YmFk/w==","fingerprint":"392039203920","size":1200})"
      "\n");
  EXPECT_EQ(printed.err, "qfpsum: gone: No such file or directory\n");

  File("list", "000 5  a\n000 5  gone\n000 6  bad\xff\n");
  const RunResult checked = Qfpsum({"--json", "-c", "list"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(
      checked.out,
      R"({"status":"ok","name":"a","fingerprint":"000","size":5})"
      "\n"
      R"({"status":"missing","name":"gone","error":"No such file or directory","errno":"ENOENT"})"
      "\n"
      R"({"status":"changed","name":"bad)"
      "\xef\xbf\xbd"
      R"(","name_bytes":"YmFk/w==","listed_fingerprint":"000","listed_size":6,"fingerprint":"392039203920","size":1200})"
      "\n");
  // The summary stays on standard error.
  EXPECT_NE(checked.err.find("WARNING: 1 computed fingerprint did NOT match"),
            std::string::npos)
      << checked.err;

  const RunResult audited = Qfpsum({"--json", "--audit=list", "a", "bad\xff"});
  EXPECT_EQ(audited.status, 1);
  EXPECT_EQ(audited.out, R"({"status":"changed","name":"bad)"
                         "\xef\xbf\xbd"
                         R"(","name_bytes":"YmFk/w=="})"
                         "\n"
                         R"({"status":"missing","name":"gone"})"
                         "\n");
  EXPECT_EQ(audited.err,
            "qfpsum: list: 2 files, 1 unchanged, 1 changed, 0 new, 0 moved, 1 "
            "missing\n");
}

TEST_F(JsonTest, RunsIntoOnePipeNeverTearEachOthersObjects) {
  // Objects of several lengths, so that a pipe's pieces fall within them;
  // with -z too, whose objects end in a newline all the same.
  std::string names;
  for (int i = 0; i < 40; ++i) {
    const std::string name =
        std::string(20 + i * 5, static_cast<char>('a' + i % 26)) + "_" +
        std::to_string(i);
    File(name, std::string(i, 'x'));
    names += name + "\n";
  }
  std::string list;
  for (int i = 0; i < 60; ++i) list += names;
  File("names", list);
  for (const std::string options : {"--json", "--json -z"}) {
    const std::string run = "$QFPSUM " + options + " --files-from=names";
    std::set<std::string> objects;
    std::istringstream each(Shell(run, ShellTools::kWrapped).out);
    for (std::string line; std::getline(each, line);) objects.insert(line);
    ASSERT_EQ(objects.size(), 40U) << options;
    const int tries = ToolWrapper().empty() ? 5 : 1;
    for (int t = 0; t < tries; ++t) {
      std::string script = "(";
      for (int r = 0; r < 3; ++r) script.append(run).append(" & ");
      script.append("wait) | cat");
      const RunResult three = Shell(script, ShellTools::kWrapped);
      ASSERT_EQ(three.status, 0) << three.err;
      std::istringstream got(three.out);
      int count = 0;
      int torn = 0;
      for (std::string line; std::getline(got, line); ++count) {
        if (objects.count(line) == 0) ++torn;
      }
      EXPECT_EQ(torn, 0) << options << ", try " << t;
      EXPECT_EQ(count, 3 * 40 * 60) << options;
    }
  }
}

}  // namespace
}  // namespace quickfp
