// Names of standard input on POSIX: the same device and inode as its
// descriptor's, where that is a stream (a pipe, a terminal, a socket).
#include <sys/stat.h>
#include <unistd.h>

#include "standard_input.h"

namespace quickfp {

bool NamesStandardInput(const NativeChar* path) {
  struct stat named {};
  struct stat input {};
  // A file or a folder named again is read apart from standard input.
  return ::fstat(STDIN_FILENO, &input) == 0 && !S_ISREG(input.st_mode) &&
         !S_ISDIR(input.st_mode) && ::stat(path, &named) == 0 &&
         named.st_dev == input.st_dev && named.st_ino == input.st_ino;
}

}  // namespace quickfp
