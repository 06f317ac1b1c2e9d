// qfpsum's --progress: a line on standard error, a terminal, redrawn in
// place as the files are done.
#include "progress_meter.h"

#include <algorithm>

#include "name_bytes.h"
#include "standard_streams.h"
#include "stop_signals.h"
#include "terminal_columns.h"

namespace quickfp {

ProgressMeter::ProgressMeter(bool wanted)
    : active_(wanted && StandardErrorIsTerminal()),
      start_(ProgressLine::Clock::now()),
      line_(start_) {}

void ProgressMeter::Tick() {
  if (line_.Due(ProgressLine::Clock::now())) Draw();
}

void ProgressMeter::Draw() {
  const std::string text =
      ProgressText(done_, total_, ProgressLine::Clock::now() - start_);
  // Read at each redraw, the width follows a terminal resized.
  columns_ = ErrorTerminalColumns();
  const std::size_t before = line_.width();
  const std::string bytes = line_.Redraw(text, columns_);
  // A stop in the middle of the write erases all it may have covered.
  SetLineToErase(std::max(before, line_.width()));
  WriteText(StandardStream::kError, bytes);
  SetLineToErase(line_.width());
}

void ProgressMeter::Erase() noexcept {
  if (!active_ || !line_.shown()) return;
  EraseErrorLine(line_.Hide(columns_));
  SetLineToErase(0);
}

void ProgressMeter::Finish() {
  if (!active_) return;
  Draw();
  WriteText(StandardStream::kError, "\n");
  SetLineToErase(0);
  active_ = false;
}

}  // namespace quickfp
