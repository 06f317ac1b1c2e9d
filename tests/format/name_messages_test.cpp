// The messages of the tools that hold names: a name quoted as messages show
// it, and md5sum's counts.
#include <gtest/gtest.h>
#include <quickfp/name_messages.h>

#include <string>

namespace quickfp {
namespace {

TEST(NameMessagesTest, AFailedNameIsQuotedAfterTheProgramsName) {
  EXPECT_EQ(NameMessageLine("qfpsum", "dir/a\nb", "No such file or directory"),
            "qfpsum: 'dir/a'$'\\n''b': No such file or directory\n");
  EXPECT_EQ(NameMessageLine("prog", "plain", "why"), "prog: plain: why\n");
  EXPECT_EQ(NameMessageLine("prog", "", "why"), "prog: '': why\n");
  EXPECT_EQ(MessageLine("qfpsum", "any text"), "qfpsum: any text\n");
}

TEST(NameMessagesTest, ACountSaysOneOrMany) {
  EXPECT_EQ(CountWarning(1, "line", "lines", " is improperly formatted",
                         " are improperly formatted"),
            "WARNING: 1 line is improperly formatted");
  EXPECT_EQ(CountWarning(12, "line", "lines", " is improperly formatted",
                         " are improperly formatted"),
            "WARNING: 12 lines are improperly formatted");
}

}  // namespace
}  // namespace quickfp
