// Worker threads that keep the process's one table of open files: the build
// without tables of their own (QUICKFP_OWN_FILE_TABLES off).
#include "file_table.h"

namespace quickfp {

void UseOwnFileTable() {}

}  // namespace quickfp
