// The bytes qfpsum reads and writes on Windows: UTF-8.
#include <windows.h>

#include "output_text.h"

namespace quickfp {

std::string OutputBytes(NativeStringView text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        bytes.data(), size, nullptr, nullptr);
  return bytes;
}

NativeString TextOfBytes(std::string_view bytes) {
  if (bytes.empty()) return NativeString();
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  NativeString text(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                        static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

bool NamesNeedEscapes() { return false; }

bool NameBefore(NativeStringView a, NativeStringView b) {
  // UTF-8's byte order is the order of code points, not of UTF-16 units.
  return OutputBytes(a) < OutputBytes(b);
}

}  // namespace quickfp
