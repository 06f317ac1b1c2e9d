// Records read from a stream one by one, and the lines of saved lists.
#include <quickfp/record_reader.h>

#include <algorithm>

namespace quickfp {

// Splits a stream into records at a separator and turns those of a saved list into parsed lines. A
// record may span several reads, and bytes beyond the limit are dropped and the record marked as
// cut. SavedLines::Next pulls records until one is not skipped.
bool RecordReader::Next(std::string& record, int& error) {
  record.clear();
  cut_ = false;
  bool any = false;  // a byte of this record was seen
  for (;;) {
    const char* begin = buffer_.data() + begin_;
    const char* end = buffer_.data() + end_;
    const char* separator = std::find(begin, end, separator_);
    const std::size_t length = static_cast<std::size_t>(separator - begin);
    const std::size_t room = limit_ - record.size();
    record.append(begin, std::min(length, room));
    if (length > room) cut_ = true;
    any = any || length != 0;
    if (separator != end) {
      begin_ = static_cast<std::size_t>(separator - buffer_.data()) + 1;
      return true;
    }
    begin_ = end_ = 0;
    if (at_end_) return false;
    const std::optional<std::size_t> got =
        read_(buffer_.data(), buffer_.size(), error);
    if (!got) return false;
    end_ = *got;
    if (*got == 0) {
      at_end_ = true;
      // Bytes after the last separator still form a record, while input that ends in a separator
      // gives no extra empty one.
      return any;
    }
  }
}

bool SavedLines::Next(SavedLine& line, int& error) {
  while ((!may_read_ || may_read_()) && records_.Next(record_, error)) {
    // Skipped lines count too, so the number is the line's place in the input.
    ++number_;
    const bool cut = records_.Cut();
    std::string_view text = record_;
    // A cut line's last byte comes from its middle, so a carriage return there is kept.
    if (!zero_ && !cut && text.ends_with('\r')) text.remove_suffix(1);
    if (IsSkippedLine(text)) continue;
    line.number = number_;
    line.text = text;
    line.parsed = ParseSumLine(text, escape_, cut);
    line.cut = cut;
    return true;
  }
  return false;
}

}  // namespace quickfp
