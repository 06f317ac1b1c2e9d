// The tool's run: the command line, the report and the exit status.
#include "driver.h"

#include <quickfp/fingerprint.h>

#include <charconv>
#include <cstdint>
#include <new>
#include <string>

#include "file_exists.h"
#include "host_process.h"
#include "report.h"
#include "standard_streams.h"
#include "trim.h"

namespace quickfp {

namespace {

// The longest size line: a signed 64-bit count.
constexpr std::size_t kMaxSizeLength = 19;
// Both lines leave together through the buffer, so it never fills.
static_assert(kMaxFingerprintLength + 2 + kMaxSizeLength + 2 <=
              TextOutput::kBufferSize);

// Ends the run on a failure nobody absorbed: what standard output still holds
// goes first, then the report. Allocates nothing, so that it works when
// memory has run out.
int ReportFailure(TextOutput& out, int argc, char** argv,
                  const char* class_name, std::string_view message,
                  const void* address) noexcept {
  out.FlushQuietly();
  WriteStandardError(FormatReport(class_name, ModuleFileName(argc, argv),
                                  ModuleOffset(address), message)
                         .View());
  return 1;
}

}  // namespace

void PrintFingerprint(NativeStringView argument, TextOutput& out) {
  const NativeStringView trimmed = Trim(argument);
  if (trimmed.empty()) return;
  // The OS takes NUL-terminated text; a path object would only add parsing.
  const NativeString path(trimmed);
  if (!FileExists(path.c_str())) return;
  std::int64_t size = 0;
  const std::string fingerprint = FileFingerprint(path.c_str(), size);
  out.WriteLine(fingerprint);
  char digits[kMaxSizeLength + 1];
  out.WriteLine(std::string_view(
      digits, std::to_chars(digits, digits + sizeof digits, size).ptr));
}

int RunTool(int argc, char** argv, TextOutput& out) {
  try {
    const ProgramArguments args(argc, argv);
    if (EqualsAscii(args.At(1), kReportSwitch)) {
      PrintFingerprint(args.At(2), out);
    }
    // A file or a pipe is written only now: a failure here must not pass
    // for a success.
    out.Flush();
    return 0;
  } catch (const Exception& failure) {
    return ReportFailure(out, argc, argv, failure.ClassName(),
                         failure.Message(), failure.Address());
  } catch (const std::bad_alloc&) {
    const EOutOfMemory failure;
    return ReportFailure(out, argc, argv, failure.ClassName(),
                         failure.Message(), failure.Address());
  } catch (const std::exception& failure) {
    return ReportFailure(out, argc, argv, "Exception", failure.what(),
                         RaiseAddress());
  }
}

}  // namespace quickfp
