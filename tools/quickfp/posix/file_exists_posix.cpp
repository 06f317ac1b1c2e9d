// The existence test on POSIX: stat(2), links followed.
#include <sys/stat.h>

#include "file_exists.h"

namespace quickfp {

bool FileExists(const NativeChar* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace quickfp
