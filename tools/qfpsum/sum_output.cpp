// qfpsum's standard output: whole lines through a large buffer.
#include "sum_output.h"

#include <utility>

#include "stop_signals.h"

namespace quickfp {

// Collects output in memory and writes only finished lines. LineDone moves the mark complete_ to
// the buffer's end, Flush writes up to that mark through WriteHeld and keeps any unfinished line
// behind it, and LastWords writes the same part for a run that is ending, ignoring a failed write.
// The two pointers let message code erase the progress line and flush first.
ProgressMeter* progress_shown = nullptr;
SumOutput* output_shown = nullptr;

void SumOutput::Start(bool each_line, char line_end) {
  each_line_ = each_line;
  line_end_ = line_end;
  atomic_limit_ = AtomicOutputLimit();
  buffer_.reserve(kFlushAt + 4096);
}

void SumOutput::WriteText(std::string text) {
  buffer_ = std::move(text);
  LineDone();
  Flush();
}

void SumOutput::LineDone() {
  complete_ = buffer_.size();
  if (each_line_ || complete_ >= kFlushAt) Flush();
}

void SumOutput::Flush() {
  if (complete_ == 0) return;
  const bool redraw =
      each_line_ && progress_shown != nullptr && progress_shown->shown();
  if (redraw) progress_shown->Erase();
  const int error = WriteHeld();
  // Dropped before the throw, so that LastWords, called for that failure, finds complete_ at 0 and
  // does not try the same lines again.
  buffer_.erase(0, complete_);
  complete_ = 0;
  if (error != 0) throw OutputFailure{error};
  if (redraw) progress_shown->Draw();
}

void SumOutput::LastWords(std::string_view line) noexcept {
  if (progress_shown != nullptr) progress_shown->Erase();
  if (complete_ != 0) {
    WriteHeld();
    complete_ = 0;
  }
  WriteLines(StandardStream::kError, line);
}

int SumOutput::WriteHeld() noexcept {
  std::string_view rest(buffer_.data(), complete_);
  while (!rest.empty()) {
    std::size_t take = rest.size();
    if (atomic_limit_ != 0 && take > atomic_limit_) {
      // The lines that fit whole, or a longer line alone.
      const std::size_t end = rest.rfind(line_end_, atomic_limit_ - 1);
      // The search starts at atomic_limit_ - 1 so that the line end fits too: with a limit of 4096
      // and line ends at 2999 and 4999, take is 3000.
      take = end != std::string_view::npos ? end + 1 : rest.find(line_end_) + 1;
      if (take == 0) take = rest.size();  // no line end: never so held
    }
    const int error =
        WriteLines(StandardStream::kOutput, rest.substr(0, take), line_end_);
    if (error != 0) return error;
    rest.remove_prefix(take);
  }
  return 0;
}

}  // namespace quickfp
