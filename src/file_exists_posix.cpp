// The existence test on POSIX: stat(2), links followed.
#include <sys/stat.h>

#include "file_exists.h"

namespace quickfp {

bool FileExists(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace quickfp
