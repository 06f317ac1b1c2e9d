// Records read from a stream one by one, each ended by a separator byte.
#ifndef QUICKFP_RECORD_READER_H_
#define QUICKFP_RECORD_READER_H_

#include <array>
#include <cstddef>
#include <string>

#include "list_input.h"

namespace quickfp {

/// Splits a stream at `separator` as it reads it, holding one buffer and one
/// record, never the whole stream.
class RecordReader {
 public:
  /// Reads `stream`, which must outlive the reader.
  RecordReader(ListInput& stream, char separator)
      : stream_(stream), separator_(separator) {}

  /// Sets `record` to the next record, without its separator; false at the
  /// end, or when a read failed (then with the OS's code in `error`). A last
  /// record without a separator counts.
  bool Next(std::string& record, int& error);

 private:
  ListInput& stream_;
  char separator_;
  std::array<char, 65536> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
};

}  // namespace quickfp

#endif  // QUICKFP_RECORD_READER_H_
