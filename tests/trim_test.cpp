// Trimming of codes 0x00 to 0x20 from both ends.
#include "trim.h"

#include <gtest/gtest.h>

#include <string>

namespace quickfp {
namespace {

TEST(Trim, RemovesControlsAndSpacesAtBothEnds) {
  const std::string all_low = std::string("\0\x01\t\n\r\x1F ", 7);
  EXPECT_EQ(Trim<char>(all_low + "a b" + all_low), "a b");
  EXPECT_EQ(Trim<char>("  \t "), "");
  EXPECT_EQ(Trim<char>(""), "");
  EXPECT_EQ(Trim<char>("x"), "x");
}

TEST(Trim, KeepsOtherWhiteSpace) {
  // U+00A0 and bytes above 0x7F are not blank.
  EXPECT_EQ(Trim<wchar_t>(L"\u00A0a\u00A0 "), L"\u00A0a\u00A0");
  EXPECT_EQ(Trim<char>("\xC2\xA0 a \xA0"), "\xC2\xA0 a \xA0");
  EXPECT_EQ(Trim<char>("\x21!"), "!!");
}

}  // namespace
}  // namespace quickfp
