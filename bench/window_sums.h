/* The three sums over a window, as the floor programs compute them. */
#ifndef QUICKFP_BENCH_WINDOW_SUMS_H_
#define QUICKFP_BENCH_WINDOW_SUMS_H_

#include <stddef.h>
#include <stdint.h>

// Adds bytes 9, 39, ... into SUMS[0], 19, 49, ... into SUMS[1] and 29, 59, ...
// into SUMS[2], over the first N bytes of WINDOW.
static inline void SumWindow(const unsigned char* window, size_t n,
                             uint64_t sums[3]) {
  size_t i = 9;
  for (; i + 20 < n; i += 30) {
    sums[0] += window[i];
    sums[1] += window[i + 10];
    sums[2] += window[i + 20];
  }
  if (i < n) sums[0] += window[i];
  if (i + 10 < n) sums[1] += window[i + 10];
}

#endif  // QUICKFP_BENCH_WINDOW_SUMS_H_
