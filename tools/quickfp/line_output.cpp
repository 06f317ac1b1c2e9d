// Standard output through a 128-byte buffer, written per line on a console.
#include "line_output.h"

#include <quickfp/exceptions.h>

#include <algorithm>
#include <cassert>

namespace quickfp {

// Gathers CR LF lines in a fixed buffer that WriteBuffer alone hands to the sink; WriteLine and
// Flush turn a fault it returns into EInOutError, while FlushQuietly drops it.
void TextOutput::WriteLine(std::string_view text) {
  if (!kind_) kind_ = sink_.Kind();
  if (*kind_ == OutputKind::kNone) {
    throw EInOutError(InOutErrorMessage(kNoHandle).View());
  }
  // The 2 is for CR LF: with 33 bytes held, 93 more characters just fit.
  assert(text.size() + 2 <= kBufferSize - used_);
  used_ = std::copy(text.begin(), text.end(), buffer_.data() + used_) -
          buffer_.data();
  buffer_[used_++] = '\r';
  buffer_[used_++] = '\n';
  if (*kind_ != OutputKind::kConsole) return;
  if (const std::optional<MessageText> fault = WriteBuffer()) {
    throw EInOutError(fault->View());
  }
}

void TextOutput::Flush() {
  if (const std::optional<MessageText> fault = WriteBuffer()) {
    throw EInOutError(fault->View());
  }
}

void TextOutput::FlushQuietly() noexcept { WriteBuffer(); }

std::optional<MessageText> TextOutput::WriteBuffer() {
  if (used_ == 0) return std::nullopt;
  const std::string_view bytes(buffer_.data(), used_);
  // Resets only the count; `bytes` keeps its own length and still views the characters.
  used_ = 0;
  return sink_.Write(bytes);
}

}  // namespace quickfp
