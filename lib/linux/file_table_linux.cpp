// A worker thread's own table of open files on Linux: close_range(2) with
// CLOSE_RANGE_UNSHARE, which copies none of the process's descriptors.
#include <unistd.h>

#include "file_table.h"

namespace quickfp {

void UseOwnFileTable() {
  // Where the kernel refuses, the thread keeps the shared table: slower
  // under many threads, and as correct.
  ::close_range(0, ~0U, CLOSE_RANGE_UNSHARE);
}

}  // namespace quickfp
