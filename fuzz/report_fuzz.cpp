// Fuzzes the failure report: never more than 1024 code units, always the
// template filled in order, and ending as the template does (the message, a
// full stop unless it has one, CR LF) whenever it fits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string class_name = input.ConsumeRandomLengthString(64);
  const std::string module = input.ConsumeRandomLengthString(512);
  const auto offset = input.ConsumeIntegral<std::uint64_t>();
  const std::string message = input.ConsumeRemainingBytesAsString();

  const quickfp::NativeString report(
      quickfp::FormatReport(class_name, quickfp::ToNative(module), offset,
                            message)
          .View());
  if (report.size() > quickfp::kReportLimit) __builtin_trap();

  const std::string head =
      "Exception " + class_name + " in module " + module + " at ";
  const std::string tail =
      message + (!message.empty() && message.back() != '.' ? "." : "") + "\r\n";
  const std::size_t whole = head.size() + 16 + 3 + tail.size();
  if (report.size() != std::min(whole, quickfp::kReportLimit)) __builtin_trap();
  if (report.compare(0, std::min(head.size(), report.size()),
                     quickfp::ToNative(head), 0,
                     std::min(head.size(), report.size())) != 0) {
    __builtin_trap();
  }
  // The offset: 16 upper-case hexadecimal digits.
  for (std::size_t i = head.size(); i < head.size() + 16 && i < report.size();
       ++i) {
    const auto c = report[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) __builtin_trap();
  }
  if (whole <= quickfp::kReportLimit &&
      report.substr(report.size() - tail.size()) != quickfp::ToNative(tail)) {
    __builtin_trap();
  }
  return 0;
}
