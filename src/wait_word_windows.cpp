// Sleeping on a word on Windows: WaitOnAddress.
#include <windows.h>

#include "wait_word.h"

namespace quickfp {

void WaitWhileEqual(std::atomic<std::uint32_t>& word, std::uint32_t seen) {
  ::WaitOnAddress(&word, &seen, sizeof seen, INFINITE);
}

void WakeWaiters(std::atomic<std::uint32_t>& word, bool all) {
  if (all) {
    ::WakeByAddressAll(&word);
  } else {
    ::WakeByAddressSingle(&word);
  }
}

}  // namespace quickfp
