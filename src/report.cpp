// The text of the report that ends a run on an uncaught failure.
#include "report.h"

namespace quickfp {

// Builds the report in one string, the failure's class and place on the first line and the message
// on the next, and cuts it to kReportLimit last, so a long message can lose its line end.
NativeString FormatReport(std::string_view class_name, NativeStringView module,
                          std::uint64_t offset, std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  NativeString report = ToNative("Exception ");
  report += ToNative(class_name);
  report += ToNative(" in module ");
  report += module;
  report += ToNative(" at ");
  // Top four bits first, leading zeros kept: 0x1A2B gives 0000000000001A2B.
  for (int shift = 60; shift >= 0; shift -= 4) {
    report.push_back(static_cast<NativeChar>(kHex[(offset >> shift) & 0xF]));
  }
  report += ToNative(".\r\n");
  report += ToNative(message);
  if (!message.empty() && message.back() != '.') report.push_back('.');
  report += ToNative("\r\n");
  if (report.size() > kReportLimit) report.resize(kReportLimit);
  return report;
}

}  // namespace quickfp
