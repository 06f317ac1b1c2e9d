// The iterator of quickfp.fingerprint_files: a batch on a thread of its own,
// fed paths by the Python thread and handing results back to it, in order.
#ifndef QUICKFP_PYTHON_FILE_ITERATOR_H_
#define QUICKFP_PYTHON_FILE_ITERATOR_H_

#include <pybind11/pybind11.h>
#include <quickfp/batch.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quickfp::python {

namespace py = pybind11;

// The hand-off, between the Python thread (P, which holds the GIL whenever it
// touches Python objects) and the batch's thread (B, which never takes the
// GIL), rests on these invariants:
// 1. Python objects (source_, originals_, pending_error_) are touched by P
//    alone; B sees only C++ paths and results, under mutex_. P may hold the
//    GIL while it takes mutex_ (B never waits for the GIL), and always
//    releases the GIL before it waits on a condition.
// 2. Paths go from P to B and results from B to P in chunks, so that a lock
//    is taken once for many files. The k-th path fed is originals_[k], and B
//    hands results on in the order of its paths, so the result P takes next
//    belongs to originals_.front().
// 3. B waits for input only with its queue empty, and then first publishes
//    every result it has and sets wants_input_; P never waits while
//    wants_input_ is set and the source can still give paths. So the two
//    never wait for each other at once.
// 4. P feeds at most kMaxAhead paths beyond those it has yielded, unless B
//    asks (3), which it does only when nothing is queued: the source is read
//    as the results are taken, and memory stays bounded.
// 5. Cancel() (close(), or the iterator's end) makes B's next path request
//    return "no more" and its next result throw, so the batch stops after
//    the files in hand; P then joins B. No thread outlives the iterator.
// 6. P is the one thread inside Next() (busy_), or, when none is, whichever
//    thread holds the GIL. A close() while a Next() runs (from another
//    thread, or from the source itself) only cancels B and marks closed_:
//    it never waits (the source may be waiting for its caller) and touches
//    no state of P; that Next() finishes the close (joins B, drops the
//    source) before it returns, once the source call in hand has returned.
// 7. In a child of fork() B does not exist and mutex_ and the conditions
//    may be held by it: the child sees fork_generation_ changed, never
//    touches shared_ nor thread_ again (both are left to the process's end,
//    neither destroyed nor joined), and Next() raises RuntimeError.
class FileIterator {
 public:
  // A batch over the paths of `source`, an iterator, in `jobs` threads.
  FileIterator(py::iterator source, unsigned jobs);
  ~FileIterator();
  FileIterator(const FileIterator&) = delete;
  FileIterator& operator=(const FileIterator&) = delete;

  // The next result; raises StopIteration at the end, and what the source
  // raised once the results of the paths before it are taken.
  py::object Next();
  // Stops the batch and waits for its thread; later Next() calls end.
  // Within a running Next() it only asks: that Next() ends the work (6).
  void Close();

 private:
  struct Output {
    FileResult result;
  };

  // What B and P share, under its mutex; held apart so that a child of
  // fork() can leave it untouched (7).
  struct Shared;

  void RunBatch(unsigned jobs);            // on B
  bool NextPath(PathText& path);           // on B
  void Deliver(const FileResult& result);  // on B
  void PublishLocked();                    // on B, mutex_ held
  // On P, with the GIL: reads up to one chunk of paths from the source;
  // false when the source raised what must be raised at once (Ctrl-C).
  bool Feed();
  // On P: Next() but the guard of busy_ and the close it may finish.
  py::object Step();
  // On P: cancels B (no state of P touched).
  void Cancel();
  // On P: joins B and drops what P holds; once.
  void Finish();
  // True in a child of fork() made since this iterator was (7).
  [[nodiscard]] bool Forked() const;
  bool CanFeed() const { return source_ && !source_ended_; }

  std::unique_ptr<Shared> shared_;

  // B's own.
  std::vector<PathText> taking_;
  std::size_t taken_ = 0;
  std::vector<Output> delivering_;

  // P's own (with the GIL).
  py::object source_;
  bool source_ended_ = false;
  // What the source raised, raised again in its turn.
  std::optional<py::error_already_set> pending_error_;
  std::deque<py::object> originals_;
  std::vector<Output> current_;
  std::size_t current_next_ = 0;
  bool busy_ = false;      // a Next() is running (it may release the GIL)
  bool closed_ = false;    // close() was asked
  bool finished_ = false;  // Finish() ran
  unsigned fork_generation_;

  std::thread thread_;
};

}  // namespace quickfp::python

#endif  // QUICKFP_PYTHON_FILE_ITERATOR_H_
