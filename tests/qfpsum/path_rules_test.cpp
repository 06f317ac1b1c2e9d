// The names a list may give: any that the platform can take as one path.
#include "path_rules.h"

#include <gtest/gtest.h>

namespace quickfp {
namespace {

TEST(NameFault, RefusesANameThatCannotBeAPath) {
  EXPECT_EQ(NameFault(ToNative("a/b c"), false), "");
  const NativeString longest(MaxPathUnits(), NativeChar('a'));
  EXPECT_EQ(NameFault(longest, false), "");
  EXPECT_EQ(NameFault(longest + NativeChar('a'), false), PathTooLongText());
  // A name cut short by its reader was longer still.
  EXPECT_EQ(NameFault(ToNative("abc"), true), PathTooLongText());
  EXPECT_EQ(NameFault(NativeString(ToNative("x1")) + NativeChar('\0') +
                          ToNative("garbage"),
                      false),
            "Name holds a NUL byte");
  EXPECT_NE(PathTooLongText(), "");
  // A reader that holds MaxNameBytes() holds the longest name whole.
  EXPECT_GE(MaxNameBytes(), MaxPathUnits());
}

}  // namespace
}  // namespace quickfp
