// The working directory, on POSIX.
#include <unistd.h>

#include <cerrno>

#include "working_directory.h"

namespace quickfp {

int ChangeDirectory(const NativeString& directory) {
  return ::chdir(directory.c_str()) == 0 ? 0 : errno;
}

}  // namespace quickfp
