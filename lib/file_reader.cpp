// The reader that takes one file at a time, on every platform.
#include "file_reader.h"

namespace quickfp {

void OneAtATimeReader::Finish(const Finished& finished) {
  if (request_ == nullptr) return;
  int error = 0;
  const WindowRead read = ReadWindow(Open(*request_, error), error, window_);
  request_ = nullptr;
  finished({tag_, read, std::span(window_.data(), read.length)});
}

}  // namespace quickfp
