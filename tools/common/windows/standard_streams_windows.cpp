// Standard output and standard error on Windows: the standard handles and
// WriteFile.
#include <windows.h>

#include "report.h"
#include "standard_streams.h"

namespace quickfp {

namespace {

bool IsUsable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Writes all of `bytes` to `handle`: 0, or the error code that stopped it.
// A write that makes no progress is ERROR_WRITE_FAULT, so that it never spins.
DWORD WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                     &done, nullptr)) {
      return ::GetLastError();
    }
    if (done == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(done);
  }
  return 0;
}

class HandleSink final : public OutputSink {
 public:
  OutputKind Kind() override {
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsUsable(handle)) return OutputKind::kNone;
    return ::GetFileType(handle) == FILE_TYPE_CHAR ? OutputKind::kConsole
                                                   : OutputKind::kStream;
  }

  std::optional<MessageText> Write(std::string_view bytes) override {
    const int error = WriteStandard(StandardStream::kOutput, bytes);
    if (error == 0) return std::nullopt;
    return InOutErrorMessage(error);
  }
};

}  // namespace

int WriteStandard(StandardStream stream, std::string_view bytes) noexcept {
  HANDLE handle = ::GetStdHandle(
      stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (!IsUsable(handle)) return kNoHandle;
  return static_cast<int>(WriteAll(handle, bytes));
}

OutputSink& StandardOutputSink() {
  static HandleSink sink;
  return sink;
}

void WriteStandardError(NativeStringView report) noexcept {
  // At most three bytes a code unit in any OEM code page, UTF-8 included.
  static char oem[3 * kReportLimit];
  int length = 0;
  if (!report.empty()) {
    length = ::WideCharToMultiByte(CP_OEMCP, 0, report.data(),
                                   static_cast<int>(report.size()), oem,
                                   sizeof oem, nullptr, nullptr);
  }
  WriteStandard(StandardStream::kError,
                std::string_view(oem, static_cast<std::size_t>(length)));
  WriteStandard(StandardStream::kError, "\r\n");
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace quickfp
