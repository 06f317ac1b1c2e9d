// Sleeping on a 32-bit word until another thread changes it: the OS's own
// wait on an address (a futex, WaitOnAddress), with no spin of its own.
#ifndef QUICKFP_WAIT_WORD_H_
#define QUICKFP_WAIT_WORD_H_

#include <atomic>
#include <cstdint>

namespace quickfp {

/// Blocks while `word` holds `seen`; may also return for no reason.
void WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t seen);

/// Wakes up to `count` threads blocked on `word`.
void WakeWaiters(std::atomic<std::uint32_t>& word, unsigned count);

}  // namespace quickfp

#endif  // QUICKFP_WAIT_WORD_H_
