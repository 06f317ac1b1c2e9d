// Standard output through a 128-byte buffer, written per line on a console.
#include "output.h"

#include <algorithm>
#include <utility>

#include "exceptions.h"
#include "messages.h"

namespace quickfp {

void TextOutput::WriteLine(std::string_view text) {
  if (!kind_) kind_ = sink_.Kind();
  if (*kind_ == OutputKind::kNone) {
    Fail({kNoHandleCode, InOutErrorMessage(kNoHandleCode)});
    return;
  }
  Append(text);
  Append("\r\n");
  if (*kind_ == OutputKind::kConsole) Flush();
}

void TextOutput::Append(std::string_view bytes) {
  while (!bytes.empty() && !fault_) {
    const std::size_t take = std::min(bytes.size(), kBufferSize - used_);
    std::copy_n(bytes.data(), take, buffer_.data() + used_);
    used_ += take;
    bytes.remove_prefix(take);
    if (used_ == kBufferSize) Flush();
  }
}

void TextOutput::Flush() {
  if (used_ == 0 || fault_) return;
  std::optional<OutputFault> fault =
      sink_.Write(std::string_view(buffer_.data(), used_));
  // What failed to leave is dropped, so that no later flush repeats it.
  used_ = 0;
  if (fault) Fail(std::move(*fault));
}

void TextOutput::Fail(OutputFault fault) {
  if (!fault_) fault_ = std::move(fault);
}

void TextOutput::Check() {
  if (!fault_) return;
  OutputFault fault = std::move(*fault_);
  fault_.reset();
  throw EInOutError(fault.code, std::move(fault.message));
}

}  // namespace quickfp
