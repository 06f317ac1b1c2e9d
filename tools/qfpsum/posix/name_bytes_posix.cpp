// The text qfpsum writes on POSIX: its bytes as they are.
#include "name_bytes.h"

namespace quickfp {

std::string PlatformLines(std::string_view lines) { return std::string(lines); }

int WriteText(StandardStream stream, std::string_view text) {
  return WriteStandard(stream, text);
}

}  // namespace quickfp
