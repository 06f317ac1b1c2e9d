/* The three sums over a window, as the floor programs compute them: on AVX2
 * where the CPU has it (16 samples at a time, as the library does), else one
 * sample at a time. */
#ifndef QUICKFP_BENCH_WINDOW_SUMS_H_
#define QUICKFP_BENCH_WINDOW_SUMS_H_

#include <stddef.h>
#include <stdint.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// Adds bytes 9, 39, ... into SUMS[0], 19, 49, ... into SUMS[1] and 29, 59, ...
// into SUMS[2], over the first N bytes of WINDOW, from sample FIRST on (a
// multiple of 16) and sum (FIRST / 16) % 3.
static inline void SumSamples(const unsigned char* window, size_t n,
                              size_t first, uint64_t sums[3]) {
  size_t s = first / 16 % 3;
  for (size_t i = first * 10 + 9; i < n; i += 10) {
    sums[s] += window[i];
    s = s == 2 ? 0 : s + 1;
  }
}

#if defined(__x86_64__)
// Whether the CPU has AVX2 and the system saves its registers; asked once.
static int HasAvx2(void) {
  static int known = -1;
  if (known < 0) {
    unsigned a, b, c, d, saved, high;
    known = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) && (c & bit_OSXSAVE) && (c & bit_AVX)) {
      __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
      if ((saved & 6) == 6 && __get_cpuid_max(0, NULL) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        known = (b & bit_AVX2) != 0;
      }
    }
  }
  return known;
}

// The 16 samples of the block at P, each the high byte of a 16-bit lane.
__attribute__((target("avx2"))) static inline __m256i BlockSamples(
    const __m256i* p, const __m256i m[5]) {
  const __m256i merged = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p), m[0]),
                      _mm256_and_si256(_mm256_loadu_si256(p + 1), m[1])),
      _mm256_or_si256(
          _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(p + 2), m[2]),
                          _mm256_and_si256(_mm256_loadu_si256(p + 3), m[3])),
          _mm256_and_si256(_mm256_loadu_si256(p + 4), m[4])));
  return _mm256_srli_epi16(merged, 8);
}

// Blocks of 160 bytes: five vectors whose samples, masked and merged, take
// the odd bytes of one; lanes of blocks b, b + 3, ... add up in lanes[b % 3].
__attribute__((target("avx2"))) static void SumBlocks(
    const unsigned char* window, size_t blocks, uint64_t sums[3]) {
  // masks[v]: the samples among the bytes of vector v; select[s][a]: the
  // lanes of accumulator a that belong to sum s.
  enum { X = 0xFF };
  static const unsigned char masks[5][32] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0,
       0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0,
       0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X,
       0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0,
       0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X, 0, 0, 0, 0,
       0, 0, 0, 0, 0, X, 0, 0, 0, 0, 0, 0, 0, 0, 0, X}};
  static const int16_t select[3][3][16] = {
      {{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0},
       {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
       {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0},
       {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0},
       {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}};
  __m256i m[5];
  for (int v = 0; v < 5; ++v)
    m[v] = _mm256_loadu_si256((const __m256i*)masks[v]);
  const __m256i* p = (const __m256i*)window;
  __m256i lanes[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(),
                      _mm256_setzero_si256()};
  size_t b = 0;
  for (; b + 3 <= blocks; b += 3) {
    lanes[0] = _mm256_add_epi16(lanes[0], BlockSamples(p + 5 * b, m));
    lanes[1] = _mm256_add_epi16(lanes[1], BlockSamples(p + 5 * (b + 1), m));
    lanes[2] = _mm256_add_epi16(lanes[2], BlockSamples(p + 5 * (b + 2), m));
  }
  if (b < blocks)
    lanes[0] = _mm256_add_epi16(lanes[0], BlockSamples(p + 5 * b, m));
  if (b + 1 < blocks)
    lanes[1] = _mm256_add_epi16(lanes[1], BlockSamples(p + 5 * (b + 1), m));
  int a;
  for (int s = 0; s < 3; ++s) {
    __m256i total = _mm256_setzero_si256();
    for (a = 0; a < 3; ++a)
      total = _mm256_add_epi32(
          total,
          _mm256_madd_epi16(lanes[a],
                            _mm256_loadu_si256((const __m256i*)select[s][a])));
    int32_t parts[8];
    _mm256_storeu_si256((__m256i*)parts, total);
    for (int i = 0; i < 8; ++i) sums[s] += (uint32_t)parts[i];
  }
}
#endif

static inline void SumWindow(const unsigned char* window, size_t n,
                             uint64_t sums[3]) {
  size_t first = 0;
#if defined(__x86_64__)
  if (n >= 1024 && HasAvx2()) {
    SumBlocks(window, n / 160, sums);
    first = n / 160 * 16;
  }
#endif
  SumSamples(window, n, first, sums);
}

#endif  // QUICKFP_BENCH_WINDOW_SUMS_H_
