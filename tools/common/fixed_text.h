// Text held in place, at most a fixed number of code units: the failure path
// builds its messages and its report in it without allocating.
#ifndef QUICKFP_FIXED_TEXT_H_
#define QUICKFP_FIXED_TEXT_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace quickfp {

/// At most `N` code units of type `C`; what does not fit is cut off.
template <class C, std::size_t N>
class FixedText {
 public:
  /// Appends `text`, or as much of it as fits.
  constexpr FixedText& Append(std::basic_string_view<C> text) {
    for (C c : text) Push(c);
    return *this;
  }
  /// Appends the ASCII text `ascii`, widened code unit by code unit.
  constexpr FixedText& AppendAscii(std::string_view ascii) {
    for (char c : ascii) Push(static_cast<C>(c));
    return *this;
  }
  /// Appends `value` in decimal.
  FixedText& AppendDecimal(long long value) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return AppendAscii(std::string_view(digits, end - digits));
  }
  /// Appends one code unit, unless the text is full.
  constexpr void Push(C c) {
    if (size_ < N) units_[size_++] = c;
  }
  /// What the text holds.
  [[nodiscard]] constexpr std::basic_string_view<C> View() const {
    return {units_.data(), size_};
  }

 private:
  std::array<C, N> units_{};
  std::size_t size_ = 0;
};

}  // namespace quickfp

#endif  // QUICKFP_FIXED_TEXT_H_
