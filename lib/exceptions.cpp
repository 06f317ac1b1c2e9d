// The failure classes of quickfp.
#include <quickfp/exceptions.h>

#include <algorithm>

namespace quickfp {

// Builds quickfp's exceptions: each derived constructor passes its class name, text and raise
// address to the shared base, and RaiseAddress yields the point in its caller to which it returns.
const void* RaiseAddress() {
  return __builtin_extract_return_addr(__builtin_return_address(0));
}

Exception::Exception(const char* class_name, std::string_view message,
                     const void* address) noexcept
    : class_name_(class_name),
      length_(std::min(message.size(), kMessageCapacity)),
      address_(address) {
  // length_ is already capped at kMessageCapacity, so a longer message loses its end.
  std::copy_n(message.data(), length_, message_.data());
}

EInOutError::EInOutError(std::string_view message, const void* address) noexcept
    : Exception("EInOutError", message, address) {}

EReadError::EReadError(const void* address) noexcept
    : Exception("EReadError", "Stream read error", address) {}

EOutOfMemory::EOutOfMemory(const void* address) noexcept
    : Exception("EOutOfMemory", "Out of memory", address) {}

}  // namespace quickfp
