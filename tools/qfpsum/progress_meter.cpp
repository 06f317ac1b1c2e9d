// qfpsum's --progress: a line on standard error, a terminal, redrawn in
// place as the files are done.
#include "progress_meter.h"

#include "name_bytes.h"
#include "own_files.h"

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
  WriteText(StandardStream::kError, line_.Redraw(text));
}

void ProgressMeter::Erase() {
  if (!active_ || !line_.shown()) return;
  WriteText(StandardStream::kError, line_.Erase());
}

void ProgressMeter::Finish() {
  if (!active_) return;
  Draw();
  WriteText(StandardStream::kError, "\n");
  active_ = false;
}

}  // namespace quickfp
