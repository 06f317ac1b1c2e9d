// The failure classes of quickfp; the report names each by its class name.
#ifndef QUICKFP_EXCEPTIONS_H_
#define QUICKFP_EXCEPTIONS_H_

#include <exception>
#include <string>

namespace quickfp {

/// Returns an address inside the function that calls it.
[[gnu::noinline]] const void* RaiseAddress();

/// The base of every failure: a message and the address it was raised at.
class Exception : public std::exception {
 public:
  /// A failure with `message`, raised at `address` (by default the caller's).
  explicit Exception(std::string message, const void* address = RaiseAddress());
  /// The class name that the failure report prints.
  [[nodiscard]] virtual const char* ClassName() const noexcept;
  /// The message, without a trailing full stop unless it has its own.
  [[nodiscard]] const std::string& Message() const noexcept { return message_; }
  /// Where the failure was raised.
  [[nodiscard]] const void* Address() const noexcept { return address_; }
  /// The message, for std::exception's callers.
  [[nodiscard]] const char* what() const noexcept override {
    return message_.c_str();
  }

 private:
  std::string message_;
  const void* address_;
};

/// An input/output failure of standard output, with its error code.
class EInOutError : public Exception {
 public:
  /// A failure with `code` and `message`, raised at `address`.
  EInOutError(int code, std::string message,
              const void* address = RaiseAddress());
  [[nodiscard]] const char* ClassName() const noexcept override;
  /// The error code the message was made from.
  [[nodiscard]] int ErrorCode() const noexcept { return code_; }

 private:
  int code_;
};

/// A read from a file stream that yielded fewer bytes than asked for.
class EReadError : public Exception {
 public:
  /// "Stream read error", raised at `address`.
  explicit EReadError(const void* address = RaiseAddress());
  [[nodiscard]] const char* ClassName() const noexcept override;
};

/// A file stream that could not be opened.
class EFOpenError : public Exception {
 public:
  /// "Cannot open file", raised at `address`; the caller absorbs it whatever
  /// the OS's reason.
  explicit EFOpenError(const void* address = RaiseAddress());
  [[nodiscard]] const char* ClassName() const noexcept override;
};

/// Memory that could not be had.
class EOutOfMemory : public Exception {
 public:
  /// "Out of memory", raised at `address`.
  explicit EOutOfMemory(const void* address = RaiseAddress());
  [[nodiscard]] const char* ClassName() const noexcept override;
};

}  // namespace quickfp

#endif  // QUICKFP_EXCEPTIONS_H_
