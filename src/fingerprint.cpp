// The sampled-sum fingerprint of a file's first bytes, and the file's size.
#include "fingerprint.h"

#include <array>
#include <charconv>

#include "exceptions.h"
#include "file_stream.h"

namespace quickfp {

// A file's first bytes become text in three steps: FileFingerprint reads at most SampleWindow
// bytes, SumWindow adds up every tenth one in three interleaved sums, and FingerprintText joins
// their decimals.
WindowSums SumWindow(std::span<const std::uint8_t> window) {
  WindowSums sums;
  const std::size_t n = window.size();
  std::size_t i = SampleStride - 1;
  // Three samples a round, one for each sum.
  for (; i + 2 * SampleStride < n; i += 3 * SampleStride) {
    sums.s1 += window[i];
    sums.s2 += window[i + SampleStride];
    sums.s3 += window[i + 2 * SampleStride];
  }
  // At most two samples are left. With n = 25 the loop never runs, and offsets 9 and 19 go to s1
  // and s2.
  if (i < n) sums.s1 += window[i];
  if (i + SampleStride < n) sums.s2 += window[i + SampleStride];
  return sums;
}

std::string FingerprintText(const WindowSums& sums) {
  // A 64-bit value has at most 20 digits, so three fit exactly; to_chars adds no NUL.
  std::array<char, 60> text;  // three 64-bit decimals
  char* end = text.data();
  for (std::uint64_t sum : {sums.s1, sums.s2, sums.s3}) {
    end = std::to_chars(end, text.data() + text.size(), sum).ptr;
  }
  return std::string(text.data(), end);
}

std::string FileFingerprint(const std::filesystem::path& path,
                            std::int64_t& size) {
  return FileFingerprint(path.c_str(), size);
}

std::string FileFingerprint(const std::filesystem::path::value_type* path,
                            std::int64_t& size) {
  std::array<std::uint8_t, SampleWindow> window;
  std::size_t n = 0;
  try {
    FileStream file(path);
    size = file.Size();
    n = size < static_cast<std::int64_t>(SampleWindow)
            ? static_cast<std::size_t>(size)
            : SampleWindow;
    // EReadError is not caught here and leaves with size already set.
    file.ReadExactly(window.data(), n);
  } catch (const EFOpenError&) {
    size = 0;
    return std::string();
  }
  // An empty file gives "000", unlike one that cannot be opened.
  return FingerprintText(SumWindow(std::span(window.data(), n)));
}

}  // namespace quickfp
