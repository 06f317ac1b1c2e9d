// Sleeping on a word on Linux: futex(2).
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

#include "wait_word.h"

namespace quickfp {

// The kernel compares the word with seen as it queues the thread, so a change made just before the
// call ends the wait at once.
void WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

// The kernel reads the count as signed, so ~0U is capped at INT_MAX.
void WakeWaiters(std::atomic<std::uint32_t>& word, unsigned count) {
  ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE,
            count > INT_MAX ? INT_MAX : static_cast<int>(count), nullptr,
            nullptr, 0);
}

}  // namespace quickfp
