// The sampled-sum fingerprint of a file's first bytes, and the file's size.
// Installed as <quickfp/fingerprint.h>; link quickfp::quickfp (CMake) or
// -lquickfp (pkg-config quickfp).
#ifndef QUICKFP_FINGERPRINT_H_
#define QUICKFP_FINGERPRINT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "exceptions.h"

namespace quickfp {

/// The most bytes read from the start of a file.
inline constexpr std::size_t SampleWindow = 32765;
/// One byte in this many is sampled: the bytes at offsets 9, 19, 29, ...
inline constexpr std::size_t SampleStride = 10;

/// The three sums of a window's samples.
struct WindowSums {
  std::uint64_t s1 = 0;  ///< samples 1, 4, 7, ...
  std::uint64_t s2 = 0;  ///< samples 2, 5, 8, ...
  std::uint64_t s3 = 0;  ///< samples 3, 6, 9, ...
  friend bool operator==(const WindowSums&, const WindowSums&) = default;
};

/// Sums the samples of `window` (every byte at an offset i with
/// (i + 1) % SampleStride == 0), in turn into s1, s2 and s3.
WindowSums SumWindow(std::span<const std::uint8_t> window);

/// The decimal texts of s1, s2 and s3, back to back.
std::string FingerprintText(const WindowSums& sums);

/// Returns the fingerprint of the file at `path` and sets `size` to its size;
/// a file that cannot be opened gives "" and 0. Throws EReadError when the
/// file holds fewer bytes than its size promised, std::bad_alloc when memory
/// runs out; the path's native text reaches the OS's open unchanged.
std::string FileFingerprint(const std::filesystem::path& path,
                            std::int64_t& size);

/// FileFingerprint for the NUL-terminated native text `path`, which needs no
/// path object.
std::string FileFingerprint(const std::filesystem::path::value_type* path,
                            std::int64_t& size);

}  // namespace quickfp

#endif  // QUICKFP_FINGERPRINT_H_
