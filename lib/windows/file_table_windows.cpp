// A worker thread's own table of open files on Windows: a thread can have
// none, and shares the process's handle table.
#include "file_table.h"

namespace quickfp {

void UseOwnFileTable() {}

}  // namespace quickfp
