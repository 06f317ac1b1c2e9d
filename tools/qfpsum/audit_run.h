// An audit whose saved list is read on a thread of its own while the run's
// first files are fingerprinted.
#ifndef QUICKFP_AUDIT_RUN_H_
#define QUICKFP_AUDIT_RUN_H_

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audit.h"
#include "list_input.h"

namespace quickfp {

/// Reads a saved list on a thread of its own and audits the run's files
/// against it; the files the run gives before the list is whole wait, in
/// their order. Take and Finish are called on one thread only.
class AuditRun {
 public:
  /// Starts reading `stream` (lines as a check reads them, of at most
  /// `line_limit` bytes, names escaped with `escape`, ended by NUL with
  /// `zero`); the differences go to `sink`, on the caller's thread; with
  /// `updates`, WriteUpdate can follow. Throws std::system_error if no
  /// thread can start.
  AuditRun(ListInput stream, std::size_t line_limit, bool escape, bool zero,
           Audit::Sink sink, bool updates = false);
  /// Waits for the list's thread.
  ~AuditRun();
  AuditRun(const AuditRun&) = delete;
  AuditRun& operator=(const AuditRun&) = delete;

  /// Compares the file `name` of the run, as Audit::Take does.
  void Take(std::string_view name, std::string_view fingerprint,
            std::int64_t size);

  /// Notes the file `name` of the run that could not be fingerprinted, as
  /// Audit::TakeFailure does.
  void TakeFailure(std::string_view name);

  /// Ends the audit as Audit::Finish does with `left_out`; false when the
  /// list could not be read, with the OS's code in `error` (then nothing
  /// was given to the sink). Rethrows what stopped the list's thread.
  bool Finish(int& error, const Audit::LeftOut& left_out = {});

  /// The list as the run leaves it, once Finish has returned true, as
  /// Audit::WriteUpdate gives it.
  void WriteUpdate(const Audit::ListLine& line) const {
    audit_->WriteUpdate(line);
  }

  /// The lines of the list passed over, once Finish has returned.
  const ListFaults& faults() const { return faults_; }
  /// The tallies, once Finish has returned.
  const AuditCounts& counts() const;

 private:
  struct Waiting {
    std::size_t name_size;
    std::int64_t size;
    std::string fingerprint;  // empty for a file that failed
  };

  void Read(std::size_t line_limit, bool escape, bool zero);
  // Takes the list once it is whole, and the files that waited for it;
  // false while it is not.
  bool Ready(bool wait);

  std::optional<ListInput> stream_;  // closed once read: --update replaces it
  Audit::Sink sink_;
  bool updates_;
  SavedList list_;              // the thread's until `read_` is set
  ListFaults faults_;           // likewise
  int error_ = 0;               // likewise
  std::exception_ptr failure_;  // likewise
  std::atomic<bool> read_{false};
  std::optional<Audit> audit_;  // once the list is taken
  bool failed_ = false;         // the list could not be read
  std::vector<Waiting> waiting_;
  std::string waiting_names_;
  AuditCounts none_;
  std::thread thread_;  // last: it starts once the rest is ready
};

}  // namespace quickfp

#endif  // QUICKFP_AUDIT_RUN_H_
