// The text of the report that ends a run on an uncaught failure.
#include "report.h"

namespace quickfp {

ReportText FormatReport(std::string_view class_name, NativeStringView module,
                        std::uint64_t offset, std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  ReportText report;
  report.AppendAscii("Exception ").AppendAscii(class_name);
  report.AppendAscii(" in module ").Append(module).AppendAscii(" at ");
  for (int shift = 60; shift >= 0; shift -= 4) {
    report.Push(static_cast<NativeChar>(kHex[(offset >> shift) & 0xF]));
  }
  report.AppendAscii(".\r\n").AppendAscii(message);
  if (!message.empty() && message.back() != '.') report.Push('.');
  report.AppendAscii("\r\n");
  return report;
}

}  // namespace quickfp
