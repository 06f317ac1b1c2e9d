// qfpsum's standard output: whole lines through a large buffer, the
// progress line erased before anything else reaches the terminal.
#ifndef QUICKFP_SUM_OUTPUT_H_
#define QUICKFP_SUM_OUTPUT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "progress_meter.h"

namespace quickfp {

/// Standard output could not be written; the run ends at once.
struct OutputFailure {
  int error;
};

/// The progress line shown, erased before anything else goes to the
/// terminal; nullptr when none is.
extern ProgressMeter* progress_shown;

/// Shows a run's meter as progress_shown for as long as the run lives: its
/// line is erased as the run ends, however it ends, so that nothing after
/// the run (its last words among it) reaches the meter once gone.
class ShownProgress {
 public:
  explicit ShownProgress(ProgressMeter& meter) { progress_shown = &meter; }
  ~ShownProgress() {
    progress_shown->Erase();
    progress_shown = nullptr;
  }
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;
};

/// Standard output through a large buffer, written when it fills, at the end
/// and before anything goes to standard error; on a terminal at the end of
/// each line, the progress line erased before and drawn again after. Only
/// whole lines are written, into a pipe in writes of at most PIPE_BUF bytes
/// that end at a line end, so that the lines of runs writing into one pipe
/// never come between each other's bytes. A line cut by memory running out
/// while it was made stays behind.
class SumOutput {
 public:
  static constexpr std::size_t kFlushAt = 1 << 16;

  /// Allocates nothing, so that it stands before everything that may fail.
  SumOutput() = default;

  /// Readies the buffer; each line, ended by `line_end`, is written when done
  /// with `each_line`.
  void Start(bool each_line, char line_end);
  /// The buffer lines are appended to, by RecordSink alone.
  std::string& Buffer() { return buffer_; }
  /// Writes `text`, whole lines, at once: the text of --help or --version.
  void WriteText(std::string text);
  /// Marks what the buffer holds as whole lines, written when due.
  void LineDone();
  /// Writes the whole lines held; throws OutputFailure when that fails.
  void Flush();
  /// The last words of a run that must end now: the whole lines held, then
  /// `line` (a fixed text) to standard error. Allocates nothing.
  void LastWords(std::string_view line) noexcept;

 private:
  // Writes the whole lines held: 0, or the OS's code of the write that
  // failed. Allocates nothing.
  int WriteHeld() noexcept;

  std::string buffer_;
  std::size_t complete_ = 0;  // the bytes of `buffer_` that are whole lines
  bool each_line_ = false;
  char line_end_ = '\n';
  std::size_t atomic_limit_ = 0;  // the most bytes a write may have, or 0
};

/// What a message shows itself after: the run's output, written first;
/// nullptr before the run has one.
extern SumOutput* output_shown;

}  // namespace quickfp

#endif  // QUICKFP_SUM_OUTPUT_H_
