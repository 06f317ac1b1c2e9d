// The vector form of the window's sums against the scalar reference.
#include "window_sum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace quickfp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Room for a window at each offset of a vector's 32 bytes.
constexpr std::size_t kSlack = 32;

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

class VectorSum : public testing::Test {
 protected:
  void SetUp() override {
    if (!HasVectorSum()) GTEST_SKIP() << "no vector sum on this CPU";
  }
};

#if defined(__x86_64__)
// The compiler's own test of the CPU as the reference: the vector form is
// not left out where it could run.
TEST(VectorSumChoice, IsTakenWhereTheCpuHasAvx2) {
  EXPECT_EQ(HasVectorSum(), __builtin_cpu_supports("avx2") != 0);
}
#endif

TEST_F(VectorSum, MatchesTheScalarFormAtEveryLength) {
  const Bytes bytes = RandomBytes(SampleWindow + kSlack, 17);
  for (std::size_t n = 0; n <= SampleWindow; ++n) {
    const std::span window(bytes.data() + n % kSlack, n);
    ASSERT_EQ(SumWindowVector(window), SumWindowScalar(window))
        << "length " << n;
  }
}

// Around the stride, a block of 16 samples (160 bytes), three blocks (one
// round of the sums) and the window's end, each at every offset of a vector.
TEST_F(VectorSum, MatchesTheScalarFormAtEachOffset) {
  const Bytes bytes = RandomBytes(SampleWindow + kSlack, 29);
  for (std::size_t n : {9u, 10u, 11u, 159u, 160u, 161u, 319u, 320u, 479u, 480u,
                        481u, 32639u, 32640u, 32759u, 32760u, 32764u, 32765u}) {
    for (std::size_t offset = 0; offset < kSlack; ++offset) {
      const std::span window(bytes.data() + offset, n);
      ASSERT_EQ(SumWindowVector(window), SumWindowScalar(window))
          << "length " << n << ", offset " << offset;
    }
  }
}

// Every sample at its largest: no lane of the vector form overflows.
TEST_F(VectorSum, HoldsTheLargestSums) {
  const Bytes bytes(SampleWindow, 0xFF);
  const WindowSums sums = SumWindowVector(bytes);
  EXPECT_EQ(sums, SumWindowScalar(bytes));
  EXPECT_EQ(sums, (WindowSums{278460, 278460, 278460}));
}

// A change to one byte changes the sum of its sample and nothing else.
TEST_F(VectorSum, EachSampleGoesToItsSum) {
  const Bytes base(SampleWindow, 0);
  for (std::size_t offset = 0; offset < 3 * 160 + 40; ++offset) {
    Bytes changed = base;
    changed[offset] = 1;
    const WindowSums sums = SumWindowVector(changed);
    ASSERT_EQ(sums, SumWindowScalar(changed)) << "offset " << offset;
    ASSERT_EQ(sums.s1 + sums.s2 + sums.s3, offset % 10 == 9 ? 1u : 0u)
        << "offset " << offset;
  }
}

}  // namespace
}  // namespace quickfp
