// Where a thread just started runs, on Linux.
#include <pthread.h>
#include <sched.h>

#include "thread_placement.h"

namespace quickfp {

void MoveOffThisCpu(std::thread::native_handle_type thread) {
  // With every CPU idle, Linux often leaves a new thread on its starter's
  // CPU, where the two take turns until the load balancer moves one: up to
  // 20 ms on a virtual machine. A mask without this CPU moves it at once;
  // the mask put back lets it go anywhere again. Not for threads started
  // once others are at work: the kernel picks the CPU a mask sends a
  // thread to in turn, not by load, and would stack threads it spread.
  const int cpu = ::sched_getcpu();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (cpu < 0 || cpu >= CPU_SETSIZE ||
      ::pthread_getaffinity_np(thread, sizeof allowed, &allowed) != 0 ||
      !CPU_ISSET(cpu, &allowed) || CPU_COUNT(&allowed) < 2) {
    return;
  }
  cpu_set_t elsewhere = allowed;
  CPU_CLR(cpu, &elsewhere);
  if (::pthread_setaffinity_np(thread, sizeof elsewhere, &elsewhere) == 0) {
    ::pthread_setaffinity_np(thread, sizeof allowed, &allowed);
  }
}

}  // namespace quickfp
