// The records of qfpsum's modes, formatted as lines.
#include "record_sink.h"

#include <quickfp/list_format.h>

namespace quickfp {

void AppendRecord(std::string& out, const FileRecord& record,
                  const LineStyle& style) {
  AppendSumLine(out, record.fingerprint, record.size, record.name, style.escape,
                style.end);
}

void AppendRecord(std::string& out, const CheckVerdict& record,
                  const LineStyle& style) {
  AppendName(out, out.size(), record.name, style.escape && record.escaped);
  if (record.cut) out.append("...");
  out.append(": ").append(record.verdict);
  out.push_back(style.end);
}

void AppendRecord(std::string& out, const AuditLine& record,
                  const LineStyle& style) {
  AppendAuditLine(out, record, style.escape, style.end);
}

void RecordSink::Write(const AuditLine& record) {
  if (silent_) return;
  const bool pair = record.change == AuditChange::kMoved;
  if (pair) output_.Flush();
  AppendRecord(output_.Buffer(), record, style_);
  output_.LineDone();
  if (pair) output_.Flush();
}

}  // namespace quickfp
