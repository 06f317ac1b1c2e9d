// The window's sums with AVX2, where the CPU has it: 16 samples at a time.
#include <cpuid.h>
#include <immintrin.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "window_sum.h"

namespace quickfp {
namespace {

// A block of 16 samples, 160 bytes, is five vectors of 32 bytes; each of its
// samples falls on an odd byte of its vector, a byte no other sample of the
// block takes. Masked and merged, the five give the 16 samples in one vector,
// each the high byte of a 16-bit lane of its own.
constexpr std::size_t kVector = 32;
constexpr std::size_t kBlockSamples = 16;
constexpr std::size_t kBlock = kBlockSamples * SampleStride;
constexpr std::size_t kVectors = kBlock / kVector;
static_assert(SampleStride == 10 && kBlock % kVector == 0);

// Sample k of a block goes to sum (k + block) mod 3: lanes add up blocks of
// the same remainder, in three accumulators. Each lane adds a byte from at
// most a third of a window's blocks: within a signed 16-bit lane.
constexpr std::size_t kSums = 3;
static_assert((SampleWindow / kBlock / kSums + 1) * 255 <= INT16_MAX);

constexpr bool IsSample(std::size_t offset) {
  return offset % SampleStride == SampleStride - 1;
}

// The bytes of each vector of a block that are samples.
constexpr auto kMasks = [] {
  std::array<std::array<std::uint8_t, kVector>, kVectors> masks{};
  for (std::size_t v = 0; v < kVectors; ++v) {
    for (std::size_t b = 0; b < kVector; ++b) {
      masks[v][b] = IsSample(v * kVector + b) ? 0xFF : 0;
    }
  }
  return masks;
}();

// kSelect[s][a][lane]: 1 where a lane of accumulator a belongs to sum s.
constexpr auto kSelect = [] {
  std::array<std::array<std::array<std::int16_t, kVector / 2>, kSums>, kSums>
      select{};
  for (std::size_t k = 0; k < kBlockSamples; ++k) {
    const std::size_t lane =
        (k * SampleStride + SampleStride - 1) % kVector / 2;
    for (std::size_t a = 0; a < kSums; ++a) {
      select[(k + a) % kSums][a][lane] = 1;
    }
  }
  return select;
}();

__attribute__((target("avx2"))) __m256i Load(const void* bytes) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(bytes));
}

// The bytes of vector V of the block at BLOCK that are samples.
__attribute__((target("avx2"))) __m256i Masked(const std::uint8_t* block,
                                               std::size_t v) {
  return _mm256_and_si256(Load(block + v * kVector), Load(kMasks[v].data()));
}

// The 16 samples of the block at BLOCK, each in a 16-bit lane.
__attribute__((target("avx2"))) __m256i BlockSamples(
    const std::uint8_t* block) {
  static_assert(kVectors == 5);
  const __m256i merged = _mm256_or_si256(
      _mm256_or_si256(Masked(block, 0), Masked(block, 1)),
      _mm256_or_si256(_mm256_or_si256(Masked(block, 2), Masked(block, 3)),
                      Masked(block, 4)));
  return _mm256_srli_epi16(merged, 8);
}

__attribute__((target("avx2"))) std::uint64_t AddLanes(__m256i lanes) {
  __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes),
                               _mm256_extracti128_si256(lanes, 1));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0x4E));
  half = _mm_add_epi32(half, _mm_shuffle_epi32(half, 0xB1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(half));
}

// AVX2 in the CPU, and the system saving the vector registers.
bool DetectAvx2() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_OSXSAVE) == 0 ||
      (c & bit_AVX) == 0) {
    return false;
  }
  unsigned saved = 0, high = 0;  // XCR0: SSE and AVX state enabled
  __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
  if ((saved & 6) != 6 || __get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}

}  // namespace

bool HasVectorSum() {
  // Asked once, on the first window long enough: a run that sums none pays
  // nothing. Threads that race here find the same answer.
  enum : int { kUnknown, kNo, kYes };
  static std::atomic<int> known{kUnknown};
  int answer = known.load(std::memory_order_relaxed);
  if (answer == kUnknown) {
    answer = DetectAvx2() ? kYes : kNo;
    known.store(answer, std::memory_order_relaxed);
  }
  return answer == kYes;
}

__attribute__((target("avx2"))) WindowSums SumWindowVector(
    std::span<const std::uint8_t> window) {
  const std::uint8_t* bytes = window.data();
  const std::size_t n = window.size();
  const std::size_t blocks = n / kBlock;
  std::array<std::uint64_t, kSums> sums{};
  if (blocks > 0) {
    __m256i lanes0 = _mm256_setzero_si256();
    __m256i lanes1 = lanes0;
    __m256i lanes2 = lanes0;
    std::size_t b = 0;
    for (; b + kSums <= blocks; b += kSums) {
      const std::uint8_t* block = bytes + b * kBlock;
      lanes0 = _mm256_add_epi16(lanes0, BlockSamples(block));
      lanes1 = _mm256_add_epi16(lanes1, BlockSamples(block + kBlock));
      lanes2 = _mm256_add_epi16(lanes2, BlockSamples(block + 2 * kBlock));
    }
    if (b < blocks) {
      lanes0 = _mm256_add_epi16(lanes0, BlockSamples(bytes + b * kBlock));
    }
    if (b + 1 < blocks) {
      lanes1 = _mm256_add_epi16(lanes1, BlockSamples(bytes + (b + 1) * kBlock));
    }
    for (std::size_t s = 0; s < kSums; ++s) {
      const __m256i total = _mm256_add_epi32(
          _mm256_add_epi32(
              _mm256_madd_epi16(lanes0, Load(kSelect[s][0].data())),
              _mm256_madd_epi16(lanes1, Load(kSelect[s][1].data()))),
          _mm256_madd_epi16(lanes2, Load(kSelect[s][2].data())));
      sums[s] = AddLanes(total);
    }
  }
  // The samples after the last whole block, from the sum the next one takes.
  std::size_t s = blocks % kSums;
  for (std::size_t i = blocks * kBlock + SampleStride - 1; i < n;
       i += SampleStride) {
    sums[s] += bytes[i];
    s = s + 1 == kSums ? 0 : s + 1;
  }
  return {sums[0], sums[1], sums[2]};
}

}  // namespace quickfp
