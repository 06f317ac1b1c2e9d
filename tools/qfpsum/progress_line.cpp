// The progress of a long run, as one line redrawn in place on a terminal.
#include "progress_line.h"

#include <algorithm>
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

namespace {

// The most columns a line may take on a terminal `columns` wide without
// wrapping; no bound when the width is not known.
std::size_t Room(std::size_t columns) {
  return columns == 0 ? std::string_view::npos : columns - 1;
}

}  // namespace

std::string ProgressLine::Redraw(std::string_view text, std::size_t columns) {
  const std::size_t room = Room(columns);
  text = text.substr(0, room);
  std::string bytes = "\r";
  bytes.append(text);
  const std::size_t covered = std::min(shown_, room);
  if (covered > text.size()) {
    bytes.append(covered - text.size(), ' ');
    bytes.push_back('\r');
    bytes.append(text);
  }
  shown_ = text.size();
  return bytes;
}

std::size_t ProgressLine::Hide(std::size_t columns) {
  const std::size_t blank = std::min(shown_, Room(columns));
  shown_ = 0;
  return blank;
}

}  // namespace quickfp
