// Names as bytes on POSIX: a name's own bytes.
#include <quickfp/name_bytes.h>

namespace quickfp {

std::string OutputBytes(NativeStringView text) { return std::string(text); }

void AppendOutputBytes(std::string& out, NativeStringView text) {
  out.append(text);
}

void AssignTextOfBytes(NativeString& text, std::string_view bytes) {
  text.assign(bytes);
}

bool NamesNeedEscapes() { return true; }

bool NameBefore(NativeStringView a, NativeStringView b) {
  return a < b;  // char_traits<char> compares as unsigned bytes
}

std::uint64_t NameOrderKey(NativeStringView name) {
  return OrderKeyOfBytes(name);
}

}  // namespace quickfp
