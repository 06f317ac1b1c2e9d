// The progress line: its text, and its redraw in place.
#include "progress_line.h"

#include <gtest/gtest.h>

namespace quickfp {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Checks the two halves of the progress display, neither of which writes to a terminal here.
// ProgressText turns counts and an elapsed time into text, and ProgressLine returns the characters
// that draw a text over the last one, remembering between calls how wide that was. Times are
// passed in, so no test has to sleep.
TEST(ProgressTextTest, ShowsTheFilesLeftAndTheTimeOnlyWithATotal) {
  struct Case {
    std::uint64_t done;
    std::uint64_t total;
    std::chrono::nanoseconds elapsed;
    const char* text;
  };
  // 1200 files in 3 seconds make 400 a second, so the 800 left need 2 seconds. A total of 0 drops
  // the part about what is left, and a rate of 0 drops only the time. More done than the total, 5
  // of 3, shows 0 left although the counts are unsigned.
  const Case cases[] = {
      {0, 0, seconds(0), "0 files, 0 files/s"},
      {1200, 0, seconds(3), "1200 files, 400 files/s"},
      {1200, 2000, seconds(3),
       "1200 files, 400 files/s, 800 left, 0:00:02 left"},
      {0, 2000, seconds(0), "0 files, 0 files/s, 2000 left"},
      {10, 3610 * 10 + 10, seconds(1),
       "10 files, 10 files/s, 36100 left, 1:00:10 left"},
      {5, 3, seconds(1), "5 files, 5 files/s, 0 left, 0:00:00 left"},
      {1, 0, milliseconds(250), "1 files, 4 files/s"},
      // The clock's minutes and seconds always have two digits.
      {1, 601, seconds(1), "1 files, 1 files/s, 600 left, 0:10:00 left"},
      {1, 611, seconds(1), "1 files, 1 files/s, 610 left, 0:10:10 left"},
      {1, 3600, seconds(1), "1 files, 1 files/s, 3599 left, 0:59:59 left"},
      {1, 4210, seconds(1), "1 files, 1 files/s, 4209 left, 1:10:09 left"},
      {1, 36001, seconds(1), "1 files, 1 files/s, 36000 left, 10:00:00 left"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText(c.done, c.total, c.elapsed), c.text);
  }
}

TEST(ProgressLineTest, RedrawsInPlaceAndCoversALongerLine) {
  ProgressLine line(ProgressLine::Clock::time_point{});
  EXPECT_FALSE(line.shown());
  EXPECT_EQ(line.Hide(), 0U);
  EXPECT_EQ(line.Redraw("12345"), "\r12345");
  EXPECT_TRUE(line.shown());
  EXPECT_EQ(line.Redraw("123456"), "\r123456");
  // Six characters were shown, so "1" is followed by five blanks to cover the rest, then drawn
  // again to leave the cursor right after it.
  EXPECT_EQ(line.Redraw("1"), "\r1     \r1");
  EXPECT_EQ(line.Hide(), 1U);
  EXPECT_FALSE(line.shown());
}

TEST(ProgressLineTest, StaysShortOfTheLastColumnOfTheTerminal) {
  ProgressLine line(ProgressLine::Clock::time_point{});
  EXPECT_EQ(line.Redraw("1234567890", 6), "\r12345");
  EXPECT_EQ(line.width(), 5U);
  // Wider again, the whole text; narrower, the cover stays within the row.
  EXPECT_EQ(line.Redraw("1234567890", 80), "\r1234567890");
  // Ten characters are on the line, but five columns allow only four: "12" and two blanks.
  EXPECT_EQ(line.Redraw("12", 5), "\r12  \r12");
  EXPECT_EQ(line.Redraw("1234567890", 80), "\r1234567890");
  EXPECT_EQ(line.Hide(4), 3U);
  // One column leaves no room for text, so only the return comes out and the line counts as not
  // shown.
  EXPECT_EQ(line.Redraw("1234567890", 1), "\r");
  EXPECT_FALSE(line.shown());
}

// A true answer starts a new interval, which is why the same instant is refused when asked again.
// A refusal leaves the interval as it was: the question 1 ms too early does not put off the next
// true.
TEST(ProgressLineTest, IsDueAtOnceThenAtMostEveryInterval) {
  const ProgressLine::Clock::time_point start{seconds(100)};
  ProgressLine line(start);
  EXPECT_TRUE(line.Due(start));
  EXPECT_FALSE(line.Due(start));
  EXPECT_FALSE(line.Due(start + ProgressLine::kInterval - milliseconds(1)));
  EXPECT_TRUE(line.Due(start + ProgressLine::kInterval));
  EXPECT_FALSE(line.Due(start + ProgressLine::kInterval + milliseconds(1)));
  EXPECT_TRUE(line.Due(start + seconds(10)));
}

}  // namespace
}  // namespace quickfp
