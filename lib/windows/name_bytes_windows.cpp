// Names as bytes on Windows: UTF-8.
#include <quickfp/name_bytes.h>

#include "utf8_windows.h"

namespace quickfp {

std::string OutputBytes(NativeStringView text) { return Utf8Of(text); }

void AppendOutputBytes(std::string& out, NativeStringView text) {
  out.append(Utf8Of(text));
}

void AssignTextOfBytes(NativeString& text, std::string_view bytes) {
  text = Utf16Of(bytes);
}

bool NamesNeedEscapes() { return false; }

bool NameBefore(NativeStringView a, NativeStringView b) {
  // UTF-8's byte order is the order of code points, not of UTF-16 units.
  return OutputBytes(a) < OutputBytes(b);
}

std::uint64_t NameOrderKey(NativeStringView name) {
  return OrderKeyOfBytes(OutputBytes(name));
}

}  // namespace quickfp
