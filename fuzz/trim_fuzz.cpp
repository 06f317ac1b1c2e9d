// Fuzzes trimming: the result is the input less its ends of codes 0x00 to
// 0x20, neither of its own ends has such a code, and trimming it again
// changes nothing.
#include <cstdint>
#include <string_view>
#include <vector>

#include "trim.h"

namespace {

void Check(quickfp::NativeStringView text) {
  const quickfp::NativeStringView trimmed = quickfp::Trim(text);
  const std::size_t begin = trimmed.empty() ? 0 : trimmed.data() - text.data();
  if (begin + trimmed.size() > text.size()) __builtin_trap();
  if (text.substr(begin, trimmed.size()) != trimmed) __builtin_trap();
  if (!trimmed.empty() && (quickfp::IsBlankOrControl(trimmed.front()) ||
                           quickfp::IsBlankOrControl(trimmed.back()))) {
    __builtin_trap();
  }
  // Everything cut off is blank or control.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool kept =
        !trimmed.empty() && i >= begin && i < begin + trimmed.size();
    if (!kept && !quickfp::IsBlankOrControl(text[i])) __builtin_trap();
  }
  if (quickfp::Trim(trimmed) != trimmed) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // Bytes on POSIX, UTF-16 code units where the native text is wide.
  constexpr std::size_t kUnit = sizeof(quickfp::NativeChar) == 1 ? 1 : 2;
  std::vector<quickfp::NativeChar> text(size / kUnit);
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<quickfp::NativeChar>(
        kUnit == 1 ? data[i] : data[2 * i] | data[2 * i + 1] << 8);
  }
  Check(quickfp::NativeStringView(text.data(), text.size()));
  return 0;
}
