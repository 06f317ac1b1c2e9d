// The order of a walk's names on POSIX: of their own bytes.
#include <quickfp/walk.h>

#include "walk/name_order.h"

namespace quickfp {

void AppendNameBytes(std::string& out, NativeStringView text) {
  out.append(text);
}

bool NameBefore(NativeStringView a, NativeStringView b) {
  return a < b;  // char_traits<char> compares as unsigned bytes
}

std::uint64_t NameOrderKey(NativeStringView name) {
  return OrderKeyOfBytes(name);
}

}  // namespace quickfp
