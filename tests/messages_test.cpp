// The message table of error codes.
#include "messages.h"

#include <gtest/gtest.h>

namespace quickfp {
namespace {

// Looks up codes the table lists, then codes it does not, which must fall back to a text made from
// the number. The %s of code 3 comes back unfilled.
TEST(InOutErrorMessage, ReadsTheTable) {
  EXPECT_EQ(InOutErrorMessage(2), "The specified file was not found");
  EXPECT_EQ(InOutErrorMessage(3), "Invalid file name - %s");
  EXPECT_EQ(InOutErrorMessage(4), "Too many open files");
  EXPECT_EQ(InOutErrorMessage(5), "File access denied");
  EXPECT_EQ(InOutErrorMessage(100), "Read beyond end of file");
  EXPECT_EQ(InOutErrorMessage(101), "Disk full");
  EXPECT_EQ(InOutErrorMessage(106), "Invalid numeric input");
}

TEST(InOutErrorMessage, NamesOtherCodesByNumber) {
  EXPECT_EQ(InOutErrorMessage(0), "I/O error 0");
  EXPECT_EQ(InOutErrorMessage(105), "I/O error 105");
  EXPECT_EQ(InOutErrorMessage(232), "I/O error 232");
  EXPECT_EQ(InOutErrorMessage(-1), "I/O error -1");
  // The table lists 5 as "File access denied"; this function gives the numbered text even so.
  EXPECT_EQ(UnlistedErrorMessage(5), "I/O error 5");
}

}  // namespace
}  // namespace quickfp
