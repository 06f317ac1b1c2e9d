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
    if ((done_ & kCheckEvery) == 0 || done_ == 1) Tick();
  }

  /// Sets the number of files the run will have done at its end, as a list
  /// file counted ahead tells it.
  void SetTotal(std::uint64_t total) { total_ = total; }

  /// Counts one name handed to the batch.
  void NameGiven() {
    ++given_;
    if (listed_) total_ = given_;
  }

  /// The names of the run are all known: the total is those given.
  void ListingDone() {
    listed_ = true;
    total_ = given_;
  }

  /// Erases the line, so that a message takes its place; the next file done
  /// draws it again.
  void Erase();

  /// Draws the line a last time, with the figures of the whole run, and
  /// ends it.
  void Finish();

 private:
  // The clock is read once in this many files, plus one.
  static constexpr std::uint64_t kCheckEvery = 63;

  void Tick();
  void Draw();

  bool active_;
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;  // 0 while unknown
  std::uint64_t given_ = 0;
  bool listed_ = false;
  ProgressLine::Clock::time_point start_;
  ProgressLine line_;
};

}  // namespace quickfp

#endif  // QUICKFP_PROGRESS_METER_H_
