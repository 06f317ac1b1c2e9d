// Where a thread just started runs.
#ifndef QUICKFP_THREAD_PLACEMENT_H_
#define QUICKFP_THREAD_PLACEMENT_H_

#include <thread>

namespace quickfp {

/// Moves `thread`, just started by the calling thread, off the caller's
/// CPU, where the system may have queued it to wait for the caller, and
/// leaves it free to run on any CPU it could before. For a thread started
/// before others are at work; does nothing where it cannot be done.
void MoveOffThisCpu(std::thread::native_handle_type thread);

}  // namespace quickfp

#endif  // QUICKFP_THREAD_PLACEMENT_H_
