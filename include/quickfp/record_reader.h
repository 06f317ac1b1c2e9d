// Records read from a stream one by one, each ended by a separator byte, and
// the lines of a saved list read from them as a check and an audit read them.
#ifndef QUICKFP_RECORD_READER_H_
#define QUICKFP_RECORD_READER_H_

#include <quickfp/list_format.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

/// A line of a saved list, as SavedLines gives it.
struct SavedLine {
  std::size_t number = 0;  ///< of the list's lines, from 1, every one counted
  /// The line without its end, nor the CR of a CR LF end; valid until the
  /// next line is read.
  std::string_view text;
  /// The line read as ParseSumLine reads it; nothing for an improper one.
  std::optional<SumLine> parsed;
  /// The line was longer than the records' limit: `text` is its start, its
  /// CR (if any) not seen, and `parsed` read with head_only.
  bool cut = false;
};

/// The lines of a saved list, from its records (newline-ended, CR LF too,
/// unless `zero`, for records ended by NUL): empty lines and those that
/// start with '#' are passed over, the others given in turn, proper or not.
class SavedLines {
 public:
  /// Asked before each record is read, lines passed over too: false stops
  /// the Next that asks as the end would, and the next Next asks again.
  using MayRead = std::function<bool()>;

  /// Reads the lines of `records`, names unescaped with `escape`, each
  /// record once `may_read` (when set) allows it.
  SavedLines(RecordReader& records, bool escape, bool zero,
             MayRead may_read = {})
      : records_(records),
        escape_(escape),
        zero_(zero),
        may_read_(std::move(may_read)) {}

  /// Sets `line` to the next line not passed over; false at the end, when
  /// MayRead stopped it, or when a read failed (then with the OS's code in
  /// `error`).
  bool Next(SavedLine& line, int& error);

 private:
  RecordReader& records_;
  bool escape_;
  bool zero_;
  MayRead may_read_;
  std::string record_;
  std::size_t number_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_RECORD_READER_H_
