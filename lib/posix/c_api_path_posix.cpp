// The C interface's UTF-8 paths on POSIX: the bytes are the OS's own.
#include "c_api_path.h"

namespace quickfp {

int PathTextOfUtf8(const char* path, PathText& text) {
  text.assign(path);
  return 0;
}

}  // namespace quickfp
