// The failure report's template, full-stop rule and length cap.
#include "report.h"

#include <gtest/gtest.h>

#include <string>

namespace quickfp {
namespace {

NativeString N(std::string_view ascii) { return ToNative(ascii); }

NativeString Report(std::string_view class_name, NativeStringView module,
                    std::uint64_t offset, std::string_view message) {
  // Copied into a string of its own, since the report FormatReport returns is a temporary that
  // ends with this statement.
  return NativeString(FormatReport(class_name, module, offset, message).View());
}

TEST(FormatReport, FillsTheTemplate) {
  EXPECT_EQ(Report("EInOutError", N("quickfp"), 0x12AB, "I/O error 232"),
            N("Exception EInOutError in module quickfp at 00000000000012AB."
              "\r\nI/O error 232.\r\n"));
  // An offset with its top bit set fills all sixteen digits, so a signed or narrower conversion
  // would show here.
  EXPECT_EQ(Report("E", N("m"), 0xFEDCBA9876543210, "x"),
            N("Exception E in module m at FEDCBA9876543210.\r\nx.\r\n"));
}

TEST(FormatReport, AddsAFullStopOnlyWhereNoneIs) {
  const auto message_line = [](std::string_view message) {
    const NativeString report = Report("E", N("m"), 0, message);
    // Skips the header line and its two-character line end, leaving the message with whatever was
    // added to it.
    return report.substr(report.find(N("\r\n")) + 2);
  };
  EXPECT_EQ(message_line("Stream read error"), N("Stream read error.\r\n"));
  EXPECT_EQ(message_line("Done."), N("Done.\r\n"));
  EXPECT_EQ(message_line(""), N("\r\n"));
  // Only the last character decides: a stop inside the message does not count.
  EXPECT_EQ(message_line("a. b"), N("a. b.\r\n"));
}

TEST(FormatReport, HoldsAtMost1024CodeUnits) {
  const std::string long_message(2000, 'x');
  const NativeString report = Report("E", N("m"), 0, long_message);
  ASSERT_EQ(report.size(), kReportLimit);
  EXPECT_EQ(report.substr(0, 10), N("Exception "));
  // The cut falls at the end, so the full stop and line end are what is lost.
  EXPECT_EQ(report.back(), 'x');

  // One short of the cap: nothing is cut.
  const NativeString head = Report("E", N("m"), 0, "");
  // The head, 48 units, already counts both line ends, so only the added full stop remains: 1024 -
  // 48 - 1 = 975.
  const std::string fits(kReportLimit - head.size() - 1, 'y');
  const NativeString whole = Report("E", N("m"), 0, fits);
  EXPECT_EQ(whole.size(), kReportLimit);
  EXPECT_EQ(whole.substr(whole.size() - 3), N(".\r\n"));
}

}  // namespace
}  // namespace quickfp
