// A worker thread's own table of open files on Linux: close_range(2) with
// CLOSE_RANGE_UNSHARE, which copies only the standard streams.
#include <unistd.h>

#include "file_table.h"

namespace quickfp {

void UseOwnFileTable() {
  // Where the kernel refuses, the thread keeps the shared table: slower
  // under many threads, and as correct. The standard streams stay, so that
  // what the thread writes to standard error (a sanitizer's report) is seen.
  ::close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
}

}  // namespace quickfp
