// How long a batch waits for a list fed slowly before its lines go out.
#ifndef QUICKFP_LIST_PATIENCE_H_
#define QUICKFP_LIST_PATIENCE_H_

#include <quickfp/record_reader.h>

#include "list_input.h"

namespace quickfp {

/// A list fed slowly (a pipe, a terminal) must not hold back the lines of the
/// records it gave: when it keeps the run waiting longer than kPatience for
/// its next bytes, the batch that reads it ends (MayRead() false then), so
/// that the files in flight are done and written; the next batch waits for
/// the list as long as it takes. A batch so ends at most once in kPatience of
/// waiting.
class ListPatience {
 public:
  static constexpr int kPatience = 50;  // milliseconds

  explicit ListPatience(ListInput& stream) : stream_(stream) {}

  // Whether the batch may read the next record of `reader`: false, ending
  // the batch, when none is held and the list keeps it waiting.
  bool MayRead(const RecordReader& reader) {
    if (!resumed_ && !reader.Holds() && !stream_.AwaitBytes(kPatience)) {
      paused_ = true;
      return false;
    }
    resumed_ = false;
    return true;
  }

  // Whether the batch that reads now ended for a list that kept it waiting.
  [[nodiscard]] bool Paused() const { return paused_; }

  // Whether the last batch ended for a list that kept it waiting; the next
  // MayRead then waits for the list.
  [[nodiscard]] bool TakePause() {
    resumed_ = paused_;
    paused_ = false;
    return resumed_;
  }

 private:
  ListInput& stream_;
  bool paused_ = false;   // the batch ended for a list that kept it waiting
  bool resumed_ = false;  // the next MayRead waits for the list
};

}  // namespace quickfp

#endif  // QUICKFP_LIST_PATIENCE_H_
