// The width of standard error's terminal on POSIX: TIOCGWINSZ.
#include <sys/ioctl.h>
#include <unistd.h>

#include "terminal_columns.h"

namespace quickfp {

std::size_t ErrorTerminalColumns() {
  winsize size = {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace quickfp
