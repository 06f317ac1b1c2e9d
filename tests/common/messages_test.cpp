// The message table of error codes.
#include "messages.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quickfp {
namespace {

// Checks that listed codes read as fixed texts and others as "I/O error" and their number; Message
// copies the view into a string, which no longer depends on the lookup's temporary result.
std::string Message(int code) {
  return std::string(InOutErrorMessage(code).View());
}

TEST(InOutErrorMessage, ReadsTheTable) {
  EXPECT_EQ(Message(2), "The specified file was not found");
  // The placeholder comes back unfilled.
  EXPECT_EQ(Message(3), "Invalid file name - %s");
  EXPECT_EQ(Message(4), "Too many open files");
  EXPECT_EQ(Message(5), "File access denied");
  EXPECT_EQ(Message(100), "Read beyond end of file");
  EXPECT_EQ(Message(101), "Disk full");
  EXPECT_EQ(Message(106), "Invalid numeric input");
}

TEST(InOutErrorMessage, NamesOtherCodesByNumber) {
  EXPECT_EQ(Message(0), "I/O error 0");
  EXPECT_EQ(Message(105), "I/O error 105");
  EXPECT_EQ(Message(232), "I/O error 232");
  EXPECT_EQ(Message(-1), "I/O error -1");
  // INT_MIN has no positive counterpart in an int, so its digits are an edge case.
  EXPECT_EQ(Message(INT_MIN), "I/O error -2147483648");
  EXPECT_EQ(UnlistedErrorMessage(5).View(), "I/O error 5");
}

}  // namespace
}  // namespace quickfp
