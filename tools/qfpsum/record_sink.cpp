// The records of qfpsum's modes, formatted as lines: the text format, or a
// JSON object a line.
#include "record_sink.h"

#include <quickfp/json_text.h>
#include <quickfp/list_format.h>

#include "system_info.h"

namespace quickfp {

namespace {

// The fields of why a file could not be read: the OS's text and the name of
// its code, where it has one.
void AppendFailure(JsonLine& line, std::string_view error, int code) {
  line.Text("error", error);
  if (code != 0) line.Text("errno", SystemErrorName(code));
}

std::string_view CheckStatus(CheckOutcome outcome) {
  static constexpr std::string_view kStatuses[] = {"ok", "changed", "failed",
                                                   "missing"};
  return kStatuses[static_cast<int>(outcome)];
}

}  // namespace

void AppendRecord(std::string& out, const FileRecord& record,
                  const LineStyle& style) {
  if (style.json) {
    JsonLine(out)
        .Text("status", "ok")
        .Name("name", record.name)
        .Text("fingerprint", record.fingerprint)
        .Number("size", record.size)
        .End();
    return;
  }
  AppendSumLine(out, record.fingerprint, record.size, record.name, style.escape,
                style.end);
}

void AppendRecord(std::string& out, const FailedFile& record,
                  const LineStyle& style) {
  if (!style.json) return;
  JsonLine line(out);
  line.Text("status", "failed").Name("name", record.name);
  AppendFailure(line, record.error, record.code);
  line.End();
}

void AppendRecord(std::string& out, const CheckVerdict& record,
                  const LineStyle& style) {
  if (style.json) {
    JsonLine line(out);
    line.Text("status", CheckStatus(record.outcome)).Name("name", record.name);
    if (record.cut) line.True("cut");
    switch (record.outcome) {
      case CheckOutcome::kChanged:
        line.Text("listed_fingerprint", record.listed_fingerprint)
            .Number("listed_size", record.listed_size);
        [[fallthrough]];
      case CheckOutcome::kOk:
        line.Text("fingerprint", record.fingerprint)
            .Number("size", record.size);
        break;
      case CheckOutcome::kFailed:
      case CheckOutcome::kMissing:
        AppendFailure(line, record.error, record.code);
    }
    line.End();
    return;
  }
  static constexpr std::string_view kVerdicts[] = {
      "OK", "FAILED", "FAILED open or read", "FAILED open or read"};
  AppendName(out, out.size(), record.name, style.escape && record.escaped);
  if (record.cut) out.append("...");
  out.append(": ").append(kVerdicts[static_cast<int>(record.outcome)]);
  out.push_back(style.end);
}

void AppendRecord(std::string& out, const AuditLine& record,
                  const LineStyle& style) {
  if (style.json) {
    JsonLine line(out);
    line.Text("status", AuditWord(record.change)).Name("name", record.name);
    if (record.change == AuditChange::kMoved) {
      line.Name("from", record.old_name);
    }
    line.End();
    return;
  }
  AppendAuditLine(out, record, style.escape, style.end);
}

void RecordSink::Write(const AuditLine& record) {
  if (silent_) return;
  const bool pair = record.change == AuditChange::kMoved && !style_.json;
  if (pair) output_.Flush();
  AppendRecord(output_.Buffer(), record, style_);
  output_.LineDone();
  if (pair) output_.Flush();
}

}  // namespace quickfp
