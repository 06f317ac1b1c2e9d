// Records read from a stream one by one, each ended by a separator byte.
#include "record_reader.h"

#include <algorithm>
#include <optional>

namespace quickfp {

bool RecordReader::Next(std::string& record, int& error) {
  record.clear();
  for (;;) {
    const char* begin = buffer_.data() + begin_;
    const char* end = buffer_.data() + end_;
    const char* separator = std::find(begin, end, separator_);
    record.append(begin, separator);
    if (separator != end) {
      begin_ = static_cast<std::size_t>(separator - buffer_.data()) + 1;
      return true;
    }
    begin_ = end_ = 0;
    if (at_end_) return false;
    const std::optional<std::size_t> got =
        stream_.Read(buffer_.data(), buffer_.size(), error);
    if (!got) return false;
    end_ = *got;
    if (*got == 0) {
      at_end_ = true;
      return !record.empty();
    }
  }
}

}  // namespace quickfp
