// Sleeping on a word on Windows: WaitOnAddress.
#include <windows.h>

#include "wait_word.h"

namespace quickfp {

void WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  ::WaitOnAddress(&word, &seen, sizeof seen, INFINITE);
}

void WakeWaiters(std::atomic<std::uint32_t>& word, unsigned count) {
  if (count > 1) {
    ::WakeByAddressAll(&word);  // the others find nothing, and sleep again
  } else {
    ::WakeByAddressSingle(&word);
  }
}

}  // namespace quickfp
