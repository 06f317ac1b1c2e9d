// Trimming of control characters and spaces from both ends of a text.
#ifndef QUICKFP_TRIM_H_
#define QUICKFP_TRIM_H_

#include <quickfp/native_text.h>

namespace quickfp {

/// True for a code unit of value 0x00 to 0x20 (space and the control
/// characters); U+00A0 and other white space are not.
constexpr bool IsBlankOrControl(NativeChar c) { return CodeOf(c) <= 0x20; }

/// Returns `text` without the code units of value 0x00 to 0x20 at either end.
constexpr NativeStringView Trim(NativeStringView text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace quickfp

#endif  // QUICKFP_TRIM_H_
