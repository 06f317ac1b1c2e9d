// Where a thread just started runs, on Windows.
#include "thread_placement.h"

namespace quickfp {

// Windows readies a new thread on an idle processor where there is one:
// none is left to wait for the thread that started it.
void MoveOffThisCpu(std::thread::native_handle_type /*thread*/) {}

}  // namespace quickfp
