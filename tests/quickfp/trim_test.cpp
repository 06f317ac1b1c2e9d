// Trimming of codes 0x00 to 0x20 from both ends.
#include "trim.h"

#include <gtest/gtest.h>

#include <string>

namespace quickfp {
namespace {

NativeString N(std::string_view ascii) { return ToNative(ascii); }

TEST(Trim, RemovesControlsAndSpacesAtBothEnds) {
  const NativeString all_low = N(std::string_view("\0\x01\t\n\r\x1F ", 7));
  EXPECT_EQ(Trim(all_low + N("a b") + all_low), N("a b"));
  EXPECT_EQ(Trim(N("  \t ")), N(""));
  EXPECT_EQ(Trim(N("")), N(""));
  EXPECT_EQ(Trim(N("x")), N("x"));
}

TEST(Trim, KeepsOtherWhiteSpace) {
  // U+00A0, or its bytes in UTF-8, and units above 0x7F are not blank.
  const NativeString nbsp(1, static_cast<NativeChar>(0xA0));
  EXPECT_EQ(Trim(nbsp + N("a") + nbsp + N(" ")), nbsp + N("a") + nbsp);
  EXPECT_EQ(Trim(N("\x21!")), N("!!"));
}

}  // namespace
}  // namespace quickfp
