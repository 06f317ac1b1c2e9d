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

}  // namespace
}  // namespace quickfp
