// The names a print or an audit fingerprints: operands walked under -r,
// or the names of a --files-from list.
#ifndef QUICKFP_NAME_SOURCE_H_
#define QUICKFP_NAME_SOURCE_H_

#include <quickfp/batch.h>
#include <quickfp/record_reader.h>
#include <quickfp/walk.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "list_input.h"
#include "list_patience.h"
#include "path_rules.h"
#include "relative_names.h"
#include "run_context.h"

namespace quickfp {

// The names to fingerprint, with every directory walked under -r on the
// batch's caller's thread, its helpers listing ahead on threads that count
// among the jobs (BatchJobs).
class NameSource {
 public:
  using Names = std::function<bool(NativeString&)>;
  // Whether the names given so far are all the run's: false while more may
  // come in a later batch.
  using AllGiven = std::function<bool()>;

  // The names `names` gives, from --files-from when `listed`.
  NameSource(Names names, Run& run, bool listed, AllGiven all_given)
      : names_(std::move(names)),
        run_(run),
        listed_(listed),
        all_given_(std::move(all_given)) {}

  // The next name, counted for the progress line.
  bool Next(FileRequest& file) {
    const bool more = NextName(file);
    if (more) {
      ++given_;
      run_.progress.NameGiven();
    } else if (all_given_()) {
      run_.progress.ListingDone();
    }
    return more;
  }

  // The threads of the batch that takes these names: the run's jobs, less
  // the walk's helpers under -r, so that a run never has more threads than
  // its jobs (the caller's among them).
  [[nodiscard]] unsigned BatchJobs() const {
    return run_.options.recursive ? run_.jobs - TreeWalk::HelpersFor(run_.jobs)
                                  : run_.jobs;
  }

  // Writes the messages of the walks that come before the result of the
  // `done`-th name given (all with SIZE_MAX): the batch hands results on
  // in order, long after the walk has gone past them, and a message
  // follows the lines of the names before it at every -j.
  void ReportBefore(std::size_t done);

  // The name the `done`-th name given (counted from 0), whose path is
  // `path`, is written by under --relative: below the operand it was walked
  // from, or the last component of an operand not walked. Asked in the
  // order the names were given.
  NativeStringView RelativeName(std::size_t done, NativeStringView path);

  // Whether a directory of the walks could not be read.
  [[nodiscard]] bool Failed() const { return failed_; }

 private:
  bool NextName(FileRequest& file);

  void Unreadable(NativeStringView directory, std::error_code error);

  // A walk's message, held until the lines of the names before it are out.
  struct Held {
    std::size_t after;  // names given before it
    NativeString directory;
    std::error_code error;
  };

  // An operand, and the first name given from it.
  struct Root {
    std::size_t first;
    NativeString path;
    bool walked;
  };

  Names names_;
  Run& run_;
  bool listed_;
  AllGiven all_given_;
  bool failed_ = false;
  std::size_t given_ = 0;
  std::deque<Held> held_;
  std::deque<Root> roots_;  // with --relative, of the names not yet written
  std::optional<TreeWalk> walk_;
};

// The names of a list, one a record; empty ones are passed over, and one
// that cannot be a path is a failure of that name. Its batches end as
// ListPatience ends them.
class ListNames {
 public:
  ListNames(Run& run, ListInput& stream, NativeStringView list)
      : run_(run),
        patience_(stream),
        reader_(ReadsOf(stream), run.options.null_separated ? '\0' : '\n',
                MaxNameBytes()),
        list_(list) {}

  // The next name of the list into `name`; false at its end, or for a
  // pause of the list.
  bool Next(NativeString& name);

  // Whether the list could not be read to its end, or held a name that
  // cannot be a path.
  [[nodiscard]] bool Failed() const { return failed_; }

  // Whether the last batch ended for a list that kept it waiting.
  [[nodiscard]] bool TakePause() { return patience_.TakePause(); }

  // Whether the list has been read to its end (not only paused).
  [[nodiscard]] bool Ended() const { return !patience_.Paused(); }

 private:
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  Run& run_;
  ListPatience patience_;
  RecordReader reader_;
  NativeStringView list_;
  std::string record_;
  bool first_ = true;  // the next record is the list's first
  bool failed_ = false;
};

}  // namespace quickfp

#endif  // QUICKFP_NAME_SOURCE_H_
