// The sampled-sum fingerprint of a file's first bytes, and the file's size.
#include <quickfp/fingerprint.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "file_stream.h"
#include "file_window.h"
#include "window_sum.h"

namespace quickfp {

WindowSums SumWindow(std::span<const std::uint8_t> file_start) {
  const std::span<const std::uint8_t> window =
      file_start.first(std::min(file_start.size(), SampleWindow));
  return window.size() >= VectorSumFrom && HasVectorSum()
             ? SumWindowVector(window)
             : SumWindowScalar(window);
}

WindowSums SumWindowScalar(std::span<const std::uint8_t> window) {
  WindowSums sums;
  const std::size_t n = window.size();
  // Three samples a round, one for each sum: the loop in the definition's
  // shape (sample k into sum k mod 3) takes a run to 1.51 times the floor
  // program's instructions, this one to 1.01 times.
  std::size_t i = SampleStride - 1;
  for (; i + 2 * SampleStride < n; i += 3 * SampleStride) {
    sums.s1 += window[i];
    sums.s2 += window[i + SampleStride];
    sums.s3 += window[i + 2 * SampleStride];
  }
  if (i < n) sums.s1 += window[i];
  if (i + SampleStride < n) sums.s2 += window[i + SampleStride];
  return sums;
}

void AssignFingerprintText(std::string& text, const WindowSums& sums) {
  std::array<char, 60> digits;  // three 64-bit decimals
  char* end = digits.data();
  for (std::uint64_t sum : {sums.s1, sums.s2, sums.s3}) {
    end = std::to_chars(end, digits.data() + digits.size(), sum).ptr;
  }
  text.assign(digits.data(), end);
}

std::string FingerprintText(const WindowSums& sums) {
  std::string text;
  AssignFingerprintText(text, sums);
  return text;
}

std::string FileFingerprint(const std::filesystem::path& path,
                            std::int64_t& size) {
  return FileFingerprint(path.c_str(), size);
}

WindowRead ReadWindow(const NativeChar* path,
                      std::span<std::uint8_t, SampleWindow> window) {
  int error = 0;
  const std::optional<FileStream> file = FileStream::Open(path, error);
  return ReadWindow(file, error, window);
}  // the file closes here, before anything is summed

WindowRead ReadWindow(const std::optional<FileStream>& file, int error,
                      std::span<std::uint8_t, SampleWindow> window) {
  WindowRead read;
  read.error = error;
  if (!file) {
    read.status = FileStatus::kOpenFailed;
    return read;
  }
  const std::size_t n = WindowLength(file->Size());
  read.length = file->Read(window.data(), n, read.error);
  if (read.length != n) {
    read.status =
        read.error != 0 ? FileStatus::kReadFailed : FileStatus::kShortFile;
    return read;
  }
  read.size = file->Size();
  return read;
}

std::string FileFingerprint(const std::filesystem::path::value_type* path,
                            std::int64_t& size) {
  WindowBuffer window;
  const WindowRead read = ReadWindow(path, window);
  size = read.size;
  switch (read.status) {
    case FileStatus::kOk:
      return FingerprintText(SumWindow(std::span(window.data(), read.length)));
    case FileStatus::kOpenFailed:
      return std::string();
    case FileStatus::kReadFailed:
    case FileStatus::kShortFile:
      break;
  }
  throw EReadError();
}

}  // namespace quickfp
