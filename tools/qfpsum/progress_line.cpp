// The progress of a long run, as one line redrawn in place on a terminal.
#include "progress_line.h"

#include <cmath>

namespace quickfp {

namespace {

// Hours are neither padded nor wrapped at a day, while minutes and seconds get two digits: 3725
// gives "1:02:05".
std::string Clock(std::uint64_t seconds) {
  const std::uint64_t minutes = seconds / 60 % 60;
  const std::uint64_t rest = seconds % 60;
  return std::to_string(seconds / 3600) + (minutes < 10 ? ":0" : ":") +
         std::to_string(minutes) + (rest < 10 ? ":0" : ":") +
         std::to_string(rest);
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::uint64_t total,
                         std::chrono::nanoseconds elapsed) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string text = std::to_string(done) + " files, " +
                     std::to_string(static_cast<std::uint64_t>(rate)) +
                     " files/s";
  if (total != 0) {
    // `done` may pass `total`; the unsigned difference would then wrap to a huge count, so it
    // stops at 0.
    const std::uint64_t left = total > done ? total - done : 0;
    text += ", " + std::to_string(left) + " left";
    // A rate of 0, as when no time has passed, would make the division below infinite or NaN,
    // which llround cannot convert.
    if (rate > 0) {
      text += ", " +
              Clock(static_cast<std::uint64_t>(
                  std::llround(static_cast<double>(left) / rate))) +
              " left";
    }
  }
  return text;
}

bool ProgressLine::Due(Clock::time_point now) {
  if (now < next_) return false;
  // Counted from `now`, not from the old due time, so a late call is not followed by a burst of
  // redraws.
  next_ = now + kInterval;
  return true;
}

std::string ProgressLine::Redraw(std::string_view text) {
  std::string bytes = "\r";
  bytes.append(text);
  // With 10 columns shown and a text of 7, 3 spaces cover the old tail; the text is then written
  // again to leave the cursor at its end.
  if (shown_ > text.size()) {
    bytes.append(shown_ - text.size(), ' ');
    bytes.push_back('\r');
    bytes.append(text);
  }
  shown_ = text.size();
  return bytes;
}

std::string ProgressLine::Erase() {
  if (shown_ == 0) return std::string();
  std::string bytes = "\r";
  bytes.append(shown_, ' ');
  bytes.push_back('\r');
  // A second call then gives nothing, and the next Redraw pads nothing.
  shown_ = 0;
  return bytes;
}

}  // namespace quickfp
