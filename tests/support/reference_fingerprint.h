// An independent reference for the tests: the report for a file's bytes,
// computed sample by sample as the format describes it.
#ifndef QUICKFP_TESTS_REFERENCE_FINGERPRINT_H_
#define QUICKFP_TESTS_REFERENCE_FINGERPRINT_H_

#include <cstdint>
#include <string>

namespace quickfp::testing_support {

/// The three sums of `bytes`: sample k (from 1) is the byte at offset
/// 10k - 1 of the first 32765, and goes to sum (k - 1) % 3.
inline std::string ReferenceFingerprint(const std::string& bytes) {
  std::uint64_t sums[3] = {0, 0, 0};
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 32765; ++i) {
    if ((i + 1) % 10 != 0) continue;
    ++k;
    sums[(k - 1) % 3] += static_cast<unsigned char>(bytes[i]);
  }
  return std::to_string(sums[0]) + std::to_string(sums[1]) +
         std::to_string(sums[2]);
}

/// The two lines the tool writes for a file holding `bytes`.
inline std::string ReferenceReport(const std::string& bytes) {
  return ReferenceFingerprint(bytes) + "\r\n" + std::to_string(bytes.size()) +
         "\r\n";
}

/// `size` bytes from a fixed-seed generator: the same on every run.
inline std::string RandomBytes(std::uint64_t& state, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    byte = static_cast<char>(state >> 56);
  }
  return bytes;
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_REFERENCE_FINGERPRINT_H_
