// What every mode of qfpsum prints, as records: one sink formats them and
// writes them to standard output.
#ifndef QUICKFP_RECORD_SINK_H_
#define QUICKFP_RECORD_SINK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "audit.h"
#include "sum_output.h"

namespace quickfp {

/// A file's result: its fingerprint, its size and its name's bytes.
struct FileRecord {
  std::string_view fingerprint;
  std::int64_t size = 0;
  std::string_view name;
};

/// A file that could not be fingerprinted: its name's bytes, why (the OS's
/// text) and the OS's code (0 for a failure that has none).
struct FailedFile {
  std::string_view name;
  std::string_view error;
  int code = 0;
};

/// What a check found of a listed file.
enum class CheckOutcome {
  kOk,       ///< its fingerprint and size as listed
  kChanged,  ///< another fingerprint or size
  kFailed,   ///< it could not be read
  kMissing,  ///< it is not there
};

/// A check's verdict on a listed file: its name as the list gave it
/// (unescaped; `escaped` when the list escaped it, `cut` when only its
/// start was held), the outcome, the file's fingerprint and size (when it
/// was read), those listed, and why it could not be read (with the OS's
/// code, or 0).
struct CheckVerdict {
  std::string_view name = {};
  bool escaped = false;
  bool cut = false;
  CheckOutcome outcome = CheckOutcome::kOk;
  std::string_view fingerprint = {};
  std::int64_t size = 0;
  std::string_view listed_fingerprint = {};
  std::int64_t listed_size = 0;
  std::string_view error = {};
  int code = 0;
};

/// How records become lines: the text line format, names escaped with
/// `escape` (never with -z, nor on Windows), each line ended by `end`; or,
/// with `json`, a JSON object a line (JSON Lines), ended by a newline
/// whatever `end` says.
struct LineStyle {
  bool escape = true;
  char end = '\n';
  bool json = false;
};

/// Appends the line of `record` to `out`: "FINGERPRINT SIZE  NAME".
void AppendRecord(std::string& out, const FileRecord& record,
                  const LineStyle& style);
/// Appends nothing in the text format, whose message of a failure goes to
/// standard error; a `failed` object in JSON.
void AppendRecord(std::string& out, const FailedFile& record,
                  const LineStyle& style);
/// Appends the line of `record`: "NAME: VERDICT", the name escaped as the
/// list had it and "..." after a cut one.
void AppendRecord(std::string& out, const CheckVerdict& record,
                  const LineStyle& style);
/// Appends the lines of `record`: "CHANGE  NAME", and for a move a second
/// line "from  OLD".
void AppendRecord(std::string& out, const AuditLine& record,
                  const LineStyle& style);

/// The one way records reach standard output: formatted as `style` says
/// into `output`, each record whole; nothing at all when `silent`
/// (--status).
class RecordSink {
 public:
  RecordSink(SumOutput& output, LineStyle style, bool silent)
      : output_(output), style_(style), silent_(silent) {}

  /// Writes `record` in its turn.
  template <typename Record>
  void Write(const Record& record) {
    if (silent_) return;
    AppendRecord(output_.Buffer(), record, style_);
    output_.LineDone();
  }
  /// Writes an audit's difference: a move's two lines by a write of their
  /// own, which a pipe takes whole or not at all (up to its 4096 atomic
  /// bytes), so that a stop does not part them.
  void Write(const AuditLine& record);

  /// The style of its lines.
  [[nodiscard]] const LineStyle& style() const { return style_; }

 private:
  SumOutput& output_;
  LineStyle style_;
  bool silent_;
};

}  // namespace quickfp

#endif  // QUICKFP_RECORD_SINK_H_
