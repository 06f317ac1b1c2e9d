// The text of the report that ends a run on an uncaught failure.
#ifndef QUICKFP_REPORT_H_
#define QUICKFP_REPORT_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixed_text.h"

namespace quickfp {

/// The most code units a report holds; the rest is cut off.
inline constexpr std::size_t kReportLimit = 1024;

/// A report, held in place: building it never allocates.
using ReportText = FixedText<NativeChar, kReportLimit>;

/// Fills "Exception %s in module %s at %p.\r\n%s%s\r\n" with the class name,
/// the module's file name, the offset as 16 upper-case hex digits, the
/// message and a full stop when the message is not empty and has none.
ReportText FormatReport(std::string_view class_name, NativeStringView module,
                        std::uint64_t offset, std::string_view message);

}  // namespace quickfp

#endif  // QUICKFP_REPORT_H_
