// Standard output on Windows: the standard output handle and WriteFile.
#include <windows.h>

#include "messages.h"
#include "output.h"

namespace quickfp {

namespace {

// Sends bytes to the process's standard output handle, calling WriteFile until nothing is left or
// a call fails. Kind fetches and stores the handle that Write uses, so it has to run first; until
// then the handle is null. StandardOutputSink hands out one shared instance.
class HandleSink final : public OutputSink {
 public:
  OutputKind Kind() override {
    handle_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
      return OutputKind::kNone;
    }
    return ::GetFileType(handle_) == FILE_TYPE_CHAR ? OutputKind::kConsole
                                                    : OutputKind::kStream;
  }

  std::optional<OutputFault> Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD done = 0;
      if (!::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()),
                       &done, nullptr)) {
        const int code = static_cast<int>(::GetLastError());
        return OutputFault{code, InOutErrorMessage(code)};
      }
      // A call that succeeds but takes no bytes would repeat forever, so it ends as a write fault.
      if (done == 0) {
        return OutputFault{ERROR_WRITE_FAULT,
                           InOutErrorMessage(ERROR_WRITE_FAULT)};
      }
      bytes.remove_prefix(done);
    }
    return std::nullopt;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

OutputSink& StandardOutputSink() {
  static HandleSink sink;
  return sink;
}

}  // namespace quickfp
