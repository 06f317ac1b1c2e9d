// The failure classes of quickfp; a failure report names each by its class.
#ifndef QUICKFP_EXCEPTIONS_H_
#define QUICKFP_EXCEPTIONS_H_

#include <array>
#include <cstddef>
#include <exception>
#include <string_view>

namespace quickfp {

/// Returns an address inside the function that calls it. Never inlined:
/// __builtin_return_address(0) names the caller only from a frame of its own,
/// and inlined it would name the caller's caller.
[[gnu::noinline]] const void* RaiseAddress();

// The constructors stay out of line: inlined at a throw, they would blur which
// function the raising address belongs to.

/// Every failure: its class name, its message and where it was raised. Both
/// texts are held in place, so that reporting a failure never allocates.
class Exception : public std::exception {
 public:
  /// The longest message held; a longer one is cut.
  static constexpr std::size_t kMessageCapacity = 63;

  /// A failure of the class `class_name` (static text) with `message`,
  /// raised at `address` (by default the caller's).
  Exception(const char* class_name, std::string_view message,
            const void* address = RaiseAddress()) noexcept;
  /// The class name that the failure report prints.
  [[nodiscard]] const char* ClassName() const noexcept { return class_name_; }
  /// The message, without a full stop unless it has its own.
  [[nodiscard]] std::string_view Message() const noexcept {
    return {message_.data(), length_};
  }
  /// Where the failure was raised.
  [[nodiscard]] const void* Address() const noexcept { return address_; }
  /// The message, NUL-terminated, for std::exception's callers.
  [[nodiscard]] const char* what() const noexcept override {
    return message_.data();
  }

 private:
  const char* class_name_;
  std::array<char, kMessageCapacity + 1> message_{};
  std::size_t length_ = 0;
  const void* address_;
};

/// Standard output could not be written; the message says why.
class EInOutError : public Exception {
 public:
  explicit EInOutError(std::string_view message,
                       const void* address = RaiseAddress()) noexcept;
};

/// A file held fewer bytes than its size promised: "Stream read error".
class EReadError : public Exception {
 public:
  explicit EReadError(const void* address = RaiseAddress()) noexcept;
};

/// Memory could not be had: "Out of memory".
class EOutOfMemory : public Exception {
 public:
  explicit EOutOfMemory(const void* address = RaiseAddress()) noexcept;
};

}  // namespace quickfp

#endif  // QUICKFP_EXCEPTIONS_H_
