// The bytes of the platform's text in lists and messages: a name's own bytes
// on POSIX, UTF-8 on Windows, and the order of names by them.
#ifndef QUICKFP_NAME_BYTES_H_
#define QUICKFP_NAME_BYTES_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quickfp {

/// The bytes written for `text`: as they are on POSIX, UTF-8 on Windows.
std::string OutputBytes(NativeStringView text);

/// Appends OutputBytes(text) to `out`.
void AppendOutputBytes(std::string& out, NativeStringView text);

/// Sets `text` to the text of `bytes` read from a list (the inverse of
/// OutputBytes), in the storage `text` already has.
void AssignTextOfBytes(NativeString& text, std::string_view bytes);

/// True when `a` comes before `b` in byte order of their OutputBytes.
bool NameBefore(NativeStringView a, NativeStringView b);

/// The first 8 bytes of OutputBytes(name), the first the most significant,
/// and 0 past its end: names whose keys differ come in the order of their
/// keys, as NameBefore has them, and a sort compares most of them so.
std::uint64_t NameOrderKey(NativeStringView name);

/// NameOrderKey of the OutputBytes `bytes`.
constexpr std::uint64_t OrderKeyOfBytes(std::string_view bytes) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key <<= 8;
    if (i < bytes.size()) key |= static_cast<unsigned char>(bytes[i]);
  }
  return key;
}

/// True where a name can hold a newline or a backslash that is no separator,
/// so that a line must escape them.
bool NamesNeedEscapes();

}  // namespace quickfp

#endif  // QUICKFP_NAME_BYTES_H_
