// One character of a name's bytes, read as UTF-8.
#ifndef QUICKFP_UTF8_CHAR_H_
#define QUICKFP_UTF8_CHAR_H_

#include <cstddef>
#include <string_view>

namespace quickfp {

/// Codes from here on stand for a byte that begins no valid sequence: the
/// code is kNotUtf8 plus the byte.
inline constexpr char32_t kNotUtf8 = 0x110000;

/// A character of a text: its code, and the bytes it takes.
struct Utf8Char {
  char32_t code;
  std::size_t length;
};

/// The character at `at` of `text` (at < text.size()): a valid UTF-8
/// sequence's code point (no overlong form, no surrogate, at most
/// U+10FFFF), else the byte at `at` alone, as kNotUtf8 plus the byte.
inline Utf8Char Utf8CharAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(text[at + i]);
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // below it, the sequence is too long for its code
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return {kNotUtf8 + lead, 1};
  }
  if (at + length > text.size()) return {kNotUtf8 + lead, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80) return {kNotUtf8 + lead, 1};
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {kNotUtf8 + lead, 1};
  }
  return {code, length};
}

}  // namespace quickfp

#endif  // QUICKFP_UTF8_CHAR_H_
