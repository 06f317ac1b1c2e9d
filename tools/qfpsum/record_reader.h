// Records read from a stream one by one, each ended by a separator byte.
#ifndef QUICKFP_RECORD_READER_H_
#define QUICKFP_RECORD_READER_H_

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace quickfp {

/// Reads at most `count` bytes into `buffer`: how many, 0 at the end, or
/// nothing with the OS's code in `error` when the read failed.
using ReadBytes = std::function<std::optional<std::size_t>(
    char* buffer, std::size_t count, int& error)>;

/// Splits a stream at `separator` as it reads it, holding one buffer and at
/// most `limit` bytes of one record, never the whole stream nor a whole
/// record longer than that.
class RecordReader {
 public:
  /// The size of the buffer each read fills.
  static constexpr std::size_t kBufferSize = 65536;

  /// Reads the stream through `read`.
  RecordReader(ReadBytes read, char separator, std::size_t limit)
      : read_(std::move(read)), separator_(separator), limit_(limit) {}

  /// Sets `record` to the next record, without its separator; false at the
  /// end, or when a read failed (then with the OS's code in `error`). A last
  /// record without a separator counts. A record longer than the limit
  /// gives its first `limit` bytes, the rest passed over, and Cut() true.
  bool Next(std::string& record, int& error);

  /// True when the record that Next gave last was longer than the limit.
  bool Cut() const { return cut_; }

  /// True when bytes read are still held, or the end was reached: the next
  /// Next is likelier to need no read.
  bool Holds() const { return begin_ < end_ || at_end_; }

 private:
  ReadBytes read_;
  char separator_;
  std::size_t limit_;
  bool cut_ = false;
  std::array<char, kBufferSize> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace quickfp

#endif  // QUICKFP_RECORD_READER_H_
