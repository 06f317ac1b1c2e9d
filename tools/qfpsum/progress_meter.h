// qfpsum's --progress: a line on standard error, a terminal, redrawn in
// place as the files are done.
#ifndef QUICKFP_PROGRESS_METER_H_
#define QUICKFP_PROGRESS_METER_H_

#include <cstdint>

#include "progress_line.h"

namespace quickfp {

/// Counts the files of a run and shows them on standard error, when it is
/// a terminal and the run asked for it; else it does nothing. Used on one
/// thread only: the one that takes the batch's results.
class ProgressMeter {
 public:
  /// A meter that shows its line when `wanted` and standard error is a
  /// terminal.
  explicit ProgressMeter(bool wanted);

  /// True when the line is shown at all.
  bool active() const { return active_; }

  /// Counts one file done, redrawing the line when a redraw is due.
  void FileDone() {
    if (!active_) return;
    ++done_;
    Tick();
  }

  /// Sets the number of files the run will have done at its end, as a list
  /// file counted ahead tells it (0: not known).
  void SetTotal(std::uint64_t total) { total_ = total; }

  /// Counts one name handed to the batch.
  void NameGiven() {
    ++given_;
    if (listed_) total_ = given_;
  }

  /// The names of the run are all known, its list read to its end: the
  /// total is those given.
  void ListingDone() {
    listed_ = true;
    total_ = given_;
  }

  /// True while the line is shown.
  bool shown() const { return active_ && line_.shown(); }

  /// Erases the line, so that a message takes its place; the next redraw
  /// due draws it again. Allocates nothing.
  void Erase() noexcept;

  /// Draws the line now, with the figures so far.
  void Draw();

  /// Draws the line a last time, with the figures of the whole run, and
  /// ends it.
  void Finish();

 private:
  void Tick();

  bool active_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;  // 0 while unknown
  std::uint64_t given_ = 0;
  bool listed_ = false;
  ProgressLine::Clock::time_point start_;
  ProgressLine line_;
  std::size_t columns_ = 0;  // the terminal's width at the last redraw
};

}  // namespace quickfp

#endif  // QUICKFP_PROGRESS_METER_H_
