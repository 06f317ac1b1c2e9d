/* The floor for quickfp's cost: the same output for `floor -md5 PATH` from
 * the same system calls (stat, open, size, one read, close, one write) and
 * nothing else: no checks of the switch's text, no buffer, no error report. */
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window_sums.h"

enum { kWindow = 32765 };

static char* Decimal(char* out, uint64_t value) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

int main(int argc, char** argv) {
  static unsigned char window[kWindow];
  struct stat st;
  if (argc < 3 || stat(argv[2], &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  const int fd = open(argv[2], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char text[128];
  char* end = text;
  if (fd >= 0) {
    fstat(fd, &st);
    const size_t n = st.st_size < kWindow ? (size_t)st.st_size : kWindow;
    if (pread(fd, window, n, 0) != (ssize_t)n) return 1;
    close(fd);
    uint64_t sums[3] = {0, 0, 0};
    SumWindow(window, n, sums);
    for (int s = 0; s < 3; ++s) end = Decimal(end, sums[s]);
  } else {
    st.st_size = 0;
  }
  *end++ = '\r';
  *end++ = '\n';
  end = Decimal(end, (uint64_t)st.st_size);
  *end++ = '\r';
  *end++ = '\n';
  return write(STDOUT_FILENO, text, (size_t)(end - text)) < 0;
}
