// A tree walk on a thread of its own, some way ahead of the one that takes
// its names.
#ifndef QUICKFP_WALK_AHEAD_H_
#define QUICKFP_WALK_AHEAD_H_

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "file_request.h"
#include "native_text.h"
#include "walk_rules.h"

namespace quickfp {

/// One thing a walk gives: a file, or a directory that could not be read
/// (`failure` set, `file.path` its name).
struct WalkItem {
  FileRequest file;
  std::error_code failure;
};

/// Runs a walk on a thread of its own while the caller's thread hands on
/// the names it has: with many jobs, a walk on the caller's thread is slower
/// than the files. At most a few thousand names wait, however far behind
/// the caller falls.
class WalkAhead {
 public:
  /// Hands each item of a walk to `add`, in order, until the walk is done
  /// or `add` returns false; runs on the walk's thread.
  using Walker = std::function<void(const std::function<bool(WalkItem&)>& add)>;

  /// The walk of TreeWalk at `root`, with `rules` (which must outlive it)
  /// and `helpers` listing ahead of it.
  static Walker TreeAt(NativeString root, const WalkRules* rules = nullptr,
                       unsigned helpers = 0);

  /// Starts `walker`; throws std::system_error if no thread can start.
  explicit WalkAhead(Walker walker);
  /// Stops the walk wherever it is.
  ~WalkAhead();
  WalkAhead(const WalkAhead&) = delete;
  WalkAhead& operator=(const WalkAhead&) = delete;

  /// Sets `file` to the next file, or to a directory that could not be read
  /// with `failure` set to why (else cleared), in the walk's order; false
  /// when the walk is done. Rethrows what stopped the walk's thread, once
  /// the items before it are taken.
  bool Next(FileRequest& file, std::error_code& failure);

 private:
  using Chunk = std::vector<WalkItem>;

  void Walk(const Walker& walker);
  // Hands `chunk` on, waiting while the caller is far enough behind, and
  // leaves it empty; false once the caller has stopped the walk.
  bool Hand(Chunk& chunk);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> ready_;
  bool finished_ = false;  // the walk handed on its last chunk
  bool stopped_ = false;   // the caller wants no more
  std::exception_ptr failure_;
  Chunk current_;  // the caller's, taken from `ready_`
  std::size_t next_ = 0;
  std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace quickfp

#endif  // QUICKFP_WALK_AHEAD_H_
