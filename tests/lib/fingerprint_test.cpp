// The sums over a byte window and the fingerprint text.
#include <gtest/gtest.h>
#include <quickfp/fingerprint.h>

#include <cstdint>
#include <vector>

#include "reference_fingerprint.h"

namespace quickfp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole file goes in: SumWindow itself keeps to the window.
std::string Fingerprint(const Bytes& file) {
  return FingerprintText(SumWindow(file));
}

Bytes Filled(std::size_t size, std::uint8_t value) {
  return Bytes(size, value);
}

Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  // The cast keeps the low eight bits, so the values run 0 to 255 and start over: offset 256 holds
  // 0 again.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

struct VectorCase {
  const char* name;
  Bytes file;
  const char* fingerprint;
  // GoogleTest finds this overload by argument-dependent lookup and prints the name instead of
  // dumping up to 100000 bytes of the case.
  friend void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.name; }
};

class VectorTest : public testing::TestWithParam<VectorCase> {};

TEST_P(VectorTest, GivesTheFingerprint) {
  EXPECT_EQ(Fingerprint(GetParam().file), GetParam().fingerprint);
}

// Every tenth byte is a sample, dealt to the three sums in turn. 30 bytes of 0x41 (65) give one
// sample to each sum, hence "656565". A full window has 3276 samples, 1092 to a sum, and 1092 *
// 255 = 278460. One byte less still holds offset 32759, so the text stays the same.
INSTANTIATE_TEST_SUITE_P(
    Files, VectorTest,
    testing::Values(
        VectorCase{"Empty", {}, "000"},
        VectorCase{"NineBytes", Filled(9, 0xFF), "000"},
        VectorCase{"OneSample", Filled(10, 0xFF), "25500"},
        VectorCase{"TwoSamples", Filled(20, 0x01), "110"},
        VectorCase{"ThirtyA", Filled(30, 0x41), "656565"},
        VectorCase{"Counting40000", Counting(40000), "139608139776139944"},
        VectorCase{"FullWindow", Filled(SampleWindow, 0xFF),
                   "278460278460278460"},
        VectorCase{"PastWindow", Filled(100000, 0xFF), "278460278460278460"},
        VectorCase{"WindowLessOne", Filled(SampleWindow - 1, 0xFF),
                   "278460278460278460"},
        // Offset 32759 is the last sample, number 3276, the 1092nd of s3.
        VectorCase{"LastSampleCut", Filled(32759, 0xFF), "278460278460278205"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SumWindow, OnlyEveryTenthByteWithinTheWindowCounts) {
  const Bytes base = Counting(40000);
  const std::string expected = Fingerprint(base);
  for (std::size_t offset :
       {0u, 8u, 10u, 18u, 32758u, 32760u, 32764u, 32765u, 32766u, 39999u}) {
    Bytes changed = base;
    // XOR with a nonzero value changes the byte for certain. A sampled byte then moves one sum by
    // at most 255, which leaves all three at six digits, so the joined text must differ too.
    changed[offset] ^= 0x5A;
    EXPECT_EQ(Fingerprint(changed), expected) << "offset " << offset;
  }
  for (std::size_t offset : {9u, 19u, 29u, 32759u}) {
    Bytes changed = base;
    changed[offset] ^= 0x5A;
    EXPECT_NE(Fingerprint(changed), expected) << "offset " << offset;
  }
}

TEST(SumWindow, SamplesGoToTheSumsInTurn) {
  // Each sample holds its own number and all other bytes are zero, so the sums 5, 7 and 9 show
  // which samples went where.
  Bytes file(60, 0);
  for (std::size_t k = 1; k <= 6; ++k) {
    file[10 * k - 1] = static_cast<uint8_t>(k);
  }
  EXPECT_EQ(SumWindow(file), (WindowSums{1 + 4, 2 + 5, 3 + 6}));
}

TEST(SumWindow, MatchesTheSampleByOffsetRule) {
  std::uint64_t state = 20261220;
  // A round of the three sums takes 30 bytes, so these sizes end at every point of a round, with 0
  // to 20 samples.
  for (std::size_t size = 0; size <= 200; ++size) {
    const std::string bytes = testing_support::RandomBytes(state, size);
    const Bytes window(bytes.begin(), bytes.end());
    EXPECT_EQ(Fingerprint(window), testing_support::ReferenceFingerprint(bytes))
        << "size " << size;
  }
}

TEST(WindowLength, IsTheSizeUpToTheWindow) {
  // The sizes around 32765 pin the limit. 1 << 40 has zeros in its low 32 bits, so a size narrowed
  // before the comparison would give 0 here.
  const std::pair<std::int64_t, std::size_t> cases[] = {
      {0, 0},
      {-1, 0},
      {1, 1},
      {32764, 32764},
      {32765, 32765},
      {32766, 32765},
      {1LL << 40, SampleWindow},
      {INT64_MAX, SampleWindow}};
  for (const auto& [size, length] : cases) {
    EXPECT_EQ(WindowLength(size), length) << "size " << size;
  }
}

TEST(FingerprintText, IsThreeDecimalsWithoutSeparator) {
  // Different sums can share one text, as these first two do. A test that must tell sums apart
  // compares WindowSums itself.
  EXPECT_EQ(FingerprintText({1, 23, 4}), "1234");
  EXPECT_EQ(FingerprintText({12, 3, 4}), "1234");
  EXPECT_EQ(FingerprintText({0, 0, 0}), "000");
  EXPECT_EQ(FingerprintText({100, 0, 278460}), "1000278460");
}

TEST(FileFingerprint, AFileThatCannotBeOpenedGivesEmptyAndZero) {
  // Starts nonzero so that the zero below can only come from the call.
  std::int64_t size = 42;
  EXPECT_EQ(FileFingerprint("no/such/file/here", size), "");
  EXPECT_EQ(size, 0);
}

}  // namespace
}  // namespace quickfp
