// The tool's run: the command line, the report and the exit status.
#include "driver.h"

#include <charconv>
#include <cstdint>
#include <new>
#include <string>

#include "exceptions.h"
#include "file_exists.h"
#include "fingerprint.h"
#include "host_process.h"
#include "report.h"
#include "trim.h"

namespace quickfp {

namespace {

std::string Decimal(std::int64_t value) {
  char text[24];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Ends the run on a failure nobody absorbed: what standard output still holds
// goes first, then the report.
int ReportFailure(TextOutput& out, const char* class_name,
                  const std::string& message, const void* address) {
  out.Flush();
  WriteStandardError(FormatReport(class_name, ModuleFileName(),
                                  ModuleOffset(address), message));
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
  out.Check();
  out.WriteLine(Decimal(size));
  out.Check();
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
    out.Check();
    return 0;
  } catch (const Exception& failure) {
    return ReportFailure(out, failure.ClassName(), failure.Message(),
                         failure.Address());
  } catch (const std::bad_alloc&) {
    const EOutOfMemory failure;
    return ReportFailure(out, failure.ClassName(), failure.Message(),
                         failure.Address());
  } catch (const std::exception& failure) {
    return ReportFailure(out, "Exception", failure.what(), RaiseAddress());
  }
}

}  // namespace quickfp
