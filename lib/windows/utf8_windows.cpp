// UTF-16 text and UTF-8 bytes, converted by the system on Windows.
#include "utf8_windows.h"

#include <windows.h>

namespace quickfp {

// Both conversions call the system twice, first with no buffer to learn the size, then to fill a
// string of just that size. Flags of 0 let malformed input through with U+FFFD in its place, so
// such text does not survive a round trip.
std::string Utf8Of(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int units = static_cast<int>(text.size());
  // The explicit length keeps a terminator out of the size: one unit U+00E9 gives 2 bytes.
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), units,
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), units, bytes.data(), size,
                        nullptr, nullptr);
  return bytes;
}

std::wstring Utf16Of(std::string_view bytes) {
  // The system treats a length of zero as an error.
  if (bytes.empty()) return std::wstring();
  const int count = static_cast<int>(bytes.size());
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), count, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), count, text.data(), size);
  return text;
}

}  // namespace quickfp
