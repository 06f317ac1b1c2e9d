// An audit whose saved list is read on a thread of its own while the run's
// first files are fingerprinted.
#include "audit_run.h"

#include <quickfp/record_reader.h>

namespace quickfp {

// Fingerprinting and reading the saved list overlap: a second thread fills the list while the
// caller's thread queues the files it is given. Each Take or TakeFailure polls Ready, which, once
// the read is over, joins the thread, builds the audit and replays the queue in order, so the
// audit sees the files as if the list had been there from the start. Finish waits for the list if
// need be.
AuditRun::AuditRun(ListInput stream, std::size_t line_limit, bool escape,
                   bool zero, Audit::Sink sink, bool updates)
    : stream_(std::move(stream)),
      sink_(std::move(sink)),
      updates_(updates),
      thread_([this, line_limit, escape, zero] {
        Read(line_limit, escape, zero);
      }) {}

AuditRun::~AuditRun() {
  if (thread_.joinable()) thread_.join();
}

void AuditRun::Read(std::size_t line_limit, bool escape, bool zero) {
  try {
    RecordReader reader(
        [this](char* buffer, std::size_t count, int& error) {
          return stream_->Read(buffer, count, error);
        },
        zero ? '\0' : '\n', line_limit);
    ReadSavedList(reader, escape, zero, list_, faults_, error_);
  } catch (...) {
    failure_ = std::current_exception();
  }
  // Set after an exception too, so that Ready can rethrow it; the release pairs with Ready's
  // acquire.
  read_.store(true, std::memory_order_release);
}

bool AuditRun::Ready(bool wait) {
  // Settled before: a second join of the thread would throw.
  if (audit_ || failed_) return true;
  if (!wait && !read_.load(std::memory_order_acquire)) return false;
  thread_.join();  // the list's fields are the caller's from here on
  // Closed, so that Windows lets a new list be moved over it.
  stream_.reset();
  if (failure_) std::rethrow_exception(failure_);
  if (error_ != 0) {
    failed_ = true;
    waiting_.clear();
    return true;
  }
  audit_.emplace(std::move(list_), sink_, updates_);
  // Names lie end to end without separators: sizes 3 and 5 put the second name at offset 3.
  std::size_t at = 0;
  for (const Waiting& file : waiting_) {
    const std::string_view name =
        std::string_view(waiting_names_).substr(at, file.name_size);
    if (file.fingerprint.empty()) {
      audit_->TakeFailure(name);
    } else {
      audit_->Take(name, file.fingerprint, file.size);
    }
    at += file.name_size;
  }
  waiting_.clear();
  waiting_names_.clear();
  return true;
}

void AuditRun::Take(std::string_view name, std::string_view fingerprint,
                    std::int64_t size) {
  if (Ready(false)) {
    // Without an audit the list failed to read: the file is dropped, and Finish returns the error.
    if (audit_) audit_->Take(name, fingerprint, size);
    return;
  }
  waiting_.push_back({name.size(), size, std::string(fingerprint)});
  waiting_names_.append(name);
}

void AuditRun::TakeFailure(std::string_view name) {
  if (Ready(false)) {
    if (audit_) audit_->TakeFailure(name);
    return;
  }
  waiting_.push_back({name.size(), 0, std::string()});
  waiting_names_.append(name);
}

bool AuditRun::Finish(int& error, const Audit::LeftOut& left_out) {
  Ready(true);
  if (failed_) {
    error = error_;
    return false;
  }
  audit_->Finish(left_out);
  return true;
}

const AuditCounts& AuditRun::counts() const {
  // Zero tallies while no audit exists.
  return audit_ ? audit_->counts() : none_;
}

}  // namespace quickfp
