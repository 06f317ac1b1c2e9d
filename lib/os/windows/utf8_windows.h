// UTF-16 text and UTF-8 bytes, converted by the system on Windows.
#ifndef QUICKFP_UTF8_WINDOWS_H_
#define QUICKFP_UTF8_WINDOWS_H_

#include <string>
#include <string_view>

namespace quickfp {

/// The UTF-8 bytes of the UTF-16 `text`.
std::string Utf8Of(std::wstring_view text);

/// The UTF-16 text of the UTF-8 `bytes`.
std::wstring Utf16Of(std::string_view bytes);

}  // namespace quickfp

#endif  // QUICKFP_UTF8_WINDOWS_H_
