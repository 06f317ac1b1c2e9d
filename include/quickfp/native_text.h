// The platform's own text: bytes on POSIX, UTF-16 code units on Windows, as
// paths and names carry it.
#ifndef QUICKFP_NATIVE_TEXT_H_
#define QUICKFP_NATIVE_TEXT_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace quickfp {

/// One code unit of the platform's text, as paths and arguments carry it.
using NativeChar = std::filesystem::path::value_type;
/// A string of the platform's text.
using NativeString = std::basic_string<NativeChar>;
/// A view of the platform's text.
using NativeStringView = std::basic_string_view<NativeChar>;

/// The code unit `c` as an unsigned value.
constexpr unsigned CodeOf(NativeChar c) {
  return static_cast<std::make_unsigned_t<NativeChar>>(c);
}

/// Widens ASCII text to the platform's text, code unit by code unit.
inline NativeString ToNative(std::string_view ascii) {
  return NativeString(ascii.begin(), ascii.end());
}

/// True when `text` equals the ASCII text `ascii`, code unit by code unit.
constexpr bool EqualsAscii(NativeStringView text, std::string_view ascii) {
  if (text.size() != ascii.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (CodeOf(text[i]) != static_cast<unsigned char>(ascii[i])) return false;
  }
  return true;
}

}  // namespace quickfp

#endif  // QUICKFP_NATIVE_TEXT_H_
