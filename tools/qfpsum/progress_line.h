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
  static constexpr std::chrono::milliseconds kInterval{150};

  /// A line whose first redraw is due at once.
  explicit ProgressLine(Clock::time_point start) : next_(start) {}

  /// True when a redraw is due at `now`; a true answer counts as one.
  bool Due(Clock::time_point now);

  /// The bytes that show `text` in place of the line shown, on a terminal
  /// `columns` wide (0: not known): a carriage return, the text, and spaces
  /// over what is left of the line before; the text is cut short of the
  /// last column, so that the terminal never wraps it onto a second row.
  std::string Redraw(std::string_view text, std::size_t columns = 0);

  /// Forgets the line shown: the columns of spaces that erase it on a
  /// terminal `columns` wide (0: not known), 0 when no line is shown.
  std::size_t Hide(std::size_t columns = 0);

  /// True while a line is shown.
  bool shown() const { return shown_ != 0; }

  /// The columns of the line shown.
  std::size_t width() const { return shown_; }

 private:
  Clock::time_point next_;
  std::size_t shown_ = 0;  // the width of the line shown
};

}  // namespace quickfp

#endif  // QUICKFP_PROGRESS_LINE_H_
