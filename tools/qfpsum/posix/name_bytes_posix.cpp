// The bytes qfpsum reads and writes on POSIX: a name's own bytes.
#include "name_bytes.h"

namespace quickfp {

std::string OutputBytes(NativeStringView text) { return std::string(text); }

void AppendOutputBytes(std::string& out, NativeStringView text) {
  out.append(text);
}

void AssignTextOfBytes(NativeString& text, std::string_view bytes) {
  text.assign(bytes);
}

bool NamesNeedEscapes() { return true; }

std::string PlatformLines(std::string_view lines) { return std::string(lines); }

int WriteText(StandardStream stream, std::string_view text) {
  return WriteStandard(stream, text);
}

}  // namespace quickfp
