// The failure classes of quickfp.
#include "exceptions.h"

#include <utility>

namespace quickfp {

// A failure pairs a message with a code address: derived constructors hand both to the base, and
// the virtual ClassName lets a handler that catches Exception still report the derived name.
// Default address arguments are evaluated where the failure is constructed, so this function's
// return address lies there, provided it is not inlined.
const void* RaiseAddress() {
  return __builtin_extract_return_addr(__builtin_return_address(0));
}

Exception::Exception(std::string message, const void* address)
    : message_(std::move(message)), address_(address) {}

const char* Exception::ClassName() const noexcept { return "Exception"; }

EInOutError::EInOutError(int code, std::string message, const void* address)
    : Exception(std::move(message), address), code_(code) {}

const char* EInOutError::ClassName() const noexcept { return "EInOutError"; }

EReadError::EReadError(const void* address)
    : Exception("Stream read error", address) {}

const char* EReadError::ClassName() const noexcept { return "EReadError"; }

EFOpenError::EFOpenError(const void* address)
    : Exception("Cannot open file", address) {}

const char* EFOpenError::ClassName() const noexcept { return "EFOpenError"; }

EOutOfMemory::EOutOfMemory(const void* address)
    : Exception("Out of memory", address) {}

const char* EOutOfMemory::ClassName() const noexcept { return "EOutOfMemory"; }

}  // namespace quickfp
