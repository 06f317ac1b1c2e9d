// Names of standard input on POSIX: the same device and inode as its
// descriptor's.
#include <sys/stat.h>
#include <unistd.h>

#include "standard_input.h"

namespace quickfp {

bool NamesStandardInput(const NativeChar* path) {
  struct stat named {};
  struct stat input {};
  return ::fstat(STDIN_FILENO, &input) == 0 && ::stat(path, &named) == 0 &&
         named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

}  // namespace quickfp
