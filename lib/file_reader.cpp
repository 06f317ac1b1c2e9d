// The reader that takes one file at a time, on every platform.
#include "file_reader.h"

namespace quickfp {

void OneAtATimeReader::Finish(const Finished& finished) {
  if (request_ == nullptr) return;
  int error = 0;
  const std::optional<FileStream> file = Open(*request_, error);
  const WindowRead read = ReadWindow(file, error, window_);
  request_ = nullptr;
  finished({tag_, read, std::span(window_.data(), read.length)});
}

}  // namespace quickfp
