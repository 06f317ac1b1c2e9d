// The order of a walk's names, and the bytes its patterns match.
#ifndef QUICKFP_NAME_ORDER_H_
#define QUICKFP_NAME_ORDER_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quickfp {

/// Appends the bytes of `text` to `out`: as they are on POSIX, UTF-8 on
/// Windows.
void AppendNameBytes(std::string& out, NativeStringView text);

/// The first 8 bytes of a name's bytes, the first the most significant, and
/// 0 past its end: names whose keys differ come in the order of their keys,
/// as NameBefore has them, and a sort compares most of them so.
std::uint64_t NameOrderKey(NativeStringView name);

/// NameOrderKey of a name of the bytes `bytes`.
constexpr std::uint64_t OrderKeyOfBytes(std::string_view bytes) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key <<= 8;
    if (i < bytes.size()) key |= static_cast<unsigned char>(bytes[i]);
  }
  return key;
}

}  // namespace quickfp

#endif  // QUICKFP_NAME_ORDER_H_
