// The progress of a long run, as one line redrawn in place on a terminal.
#ifndef QUICKFP_PROGRESS_LINE_H_
#define QUICKFP_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quickfp {

/// The text of a progress line after `done` files in `elapsed`: the files
/// done and a second and, when `total` (0 for unknown) is known, the files
/// and the time left: "1200 files, 400 files/s, 800 left, 0:00:02 left".
std::string ProgressText(std::uint64_t done, std::uint64_t total,
                         std::chrono::nanoseconds elapsed);

/// When a progress line is redrawn, and the bytes that redraw it in place.
class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  /// The least time between two redraws.
  static constexpr std::chrono::milliseconds kInterval{250};

  /// A line whose first redraw is due at once.
  explicit ProgressLine(Clock::time_point start) : next_(start) {}

  /// True when a redraw is due at `now`; a true answer counts as one.
  bool Due(Clock::time_point now);

  /// The bytes that show `text` in place of the line shown: a carriage
  /// return, the text, and spaces over what is left of the line before.
  std::string Redraw(std::string_view text);

  /// The bytes that erase the line shown, the cursor left at its start;
  /// nothing when no line is shown.
  std::string Erase();

  /// True while a line is shown.
  bool shown() const { return shown_ != 0; }

 private:
  Clock::time_point next_;
  std::size_t shown_ = 0;  // the width of the line shown
};

}  // namespace quickfp

#endif  // QUICKFP_PROGRESS_LINE_H_
