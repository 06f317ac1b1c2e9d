// The order of a walk's names on Windows: of their UTF-8.
#include <quickfp/walk.h>

#include "utf8_windows.h"
#include "walk/name_order.h"

namespace quickfp {

void AppendNameBytes(std::string& out, NativeStringView text) {
  out.append(Utf8Of(text));
}

bool NameBefore(NativeStringView a, NativeStringView b) {
  // UTF-8's byte order is the order of code points, not of UTF-16 units.
  return Utf8Of(a) < Utf8Of(b);
}

std::uint64_t NameOrderKey(NativeStringView name) {
  return OrderKeyOfBytes(Utf8Of(name));
}

}  // namespace quickfp
