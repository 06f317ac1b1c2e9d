// The sampled-sum fingerprint of a file's first bytes, and the file's size.
// Link quickfp::quickfp (CMake) or -lquickfp (pkg-config quickfp).
#ifndef QUICKFP_FINGERPRINT_H_
#define QUICKFP_FINGERPRINT_H_

#include <quickfp/exceptions.h>
#include <quickfp/version.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace quickfp {

/// The most bytes read from the start of a file.
inline constexpr std::size_t SampleWindow = 32765;
/// One byte in this many is sampled: the bytes at offsets 9, 19, 29, ...
inline constexpr std::size_t SampleStride = 10;
/// The longest fingerprint text: three sums of at most 278460.
inline constexpr std::size_t kMaxFingerprintLength = 18;

/// The number of bytes of a file of `size` bytes that the window holds.
constexpr std::size_t WindowLength(std::int64_t size) {
  if (size <= 0) return 0;
  return static_cast<std::uint64_t>(size) < SampleWindow
             ? static_cast<std::size_t>(size)
             : SampleWindow;
}

/// The three sums of a window's samples.
struct WindowSums {
  std::uint64_t s1 = 0;  ///< samples 1, 4, 7, ...
  std::uint64_t s2 = 0;  ///< samples 2, 5, 8, ...
  std::uint64_t s3 = 0;  ///< samples 3, 6, 9, ...
  friend bool operator==(const WindowSums&, const WindowSums&) = default;
};

/// Sums the samples of the window of `file_start`, a file's first bytes:
/// each byte at an offset i < SampleWindow with (i + 1) % SampleStride == 0,
/// in turn into s1, s2 and s3.
WindowSums SumWindow(std::span<const std::uint8_t> file_start);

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
