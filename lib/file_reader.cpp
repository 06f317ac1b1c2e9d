// The reader that takes one file at a time, on every platform.
#include "file_reader.h"

namespace quickfp {

void OneAtATimeReader::Finish(const Finished& finished) {
  if (path_ == nullptr) return;
  const WindowRead read = ReadWindow(path_, window_);
  path_ = nullptr;
  finished({tag_, read, std::span(window_.data(), read.length)});
}

}  // namespace quickfp
