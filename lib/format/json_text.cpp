// Strings, names and base64 as qfpsum's JSON Lines records write them.
#include <quickfp/json_text.h>

#include "utf8_char.h"

namespace quickfp {

namespace {

// Builds a JSON object field by field at the end of a string. Each field method writes its key
// through Key, which supplies the comma, and then its value; End adds the closing brace, so it
// comes last. Name writes its bytes as text and, where they are not valid UTF-8, a second time in
// base64, so that a reader can still recover the exact name.
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The UTF-8 bytes of `code`, a code point below U+110000.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // The first byte's prefix tells the length and each later byte carries six bits: U+20AC
    // becomes 0xE2, 0x82, 0xAC.
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace

// Uses the same decoder and test as AppendJsonString, so it fails for just those strings in which
// that function puts U+FFFD in place of bytes. Name relies on the two agreeing.
bool IsUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const Utf8Char next = Utf8CharAt(bytes, at);
    if (next.code >= kNotUtf8) return false;
    at += next.length;
  }
  return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at]);
    // Plain ASCII, the most of every name, goes as it is.
    if (byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\') {
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const Utf8Char next = Utf8CharAt(bytes, at);
    at += next.length;
    switch (next.code) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      // JSON allows U+2028 and U+2029 as they are, but some readers end a line at them, which
      // would split a record.
      case 0x2028:
        out.append("\\u2028");
        break;
      case 0x2029:
        out.append("\\u2029");
        break;
      default:
        if (next.code < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[next.code >> 4]);
          out.push_back(kHex[next.code & 0xF]);
        } else {
          AppendUtf8(out, next.code >= kNotUtf8 ? 0xFFFD : next.code);
        }
    }
  }
  out.push_back('"');
}

// Packs three bytes into 24 bits and writes them as four digits of six bits each. Bytes past the
// end count as 0 and their digits become '=': the single byte "f" (0x66) gives indexes 25 and 32,
// so "Zg==". Empty input writes nothing.
void AppendBase64(std::string& out, std::string_view bytes) {
  const auto at = [&](std::size_t i) -> std::uint32_t {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
  };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t group = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    const std::size_t held = bytes.size() - i;  // bytes of this group, 1+
    out.push_back(kBase64Digits[(group >> 18) & 63]);
    out.push_back(kBase64Digits[(group >> 12) & 63]);
    out.push_back(held > 1 ? kBase64Digits[(group >> 6) & 63] : '=');
    out.push_back(held > 2 ? kBase64Digits[group & 63] : '=');
  }
}

// The key is copied without escaping, so it must hold no quote, backslash or control character.
void JsonLine::Key(std::string_view key) {
  if (!first_) out_.push_back(',');
  first_ = false;
  out_.push_back('"');
  out_.append(key);
  out_.append("\":");
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(out_, value);
  return *this;
}

JsonLine& JsonLine::Name(std::string_view key, std::string_view bytes) {
  Text(key, bytes);
  if (!IsUtf8(bytes)) {
    Key(std::string(key) + "_bytes");
    out_.push_back('"');
    AppendBase64(out_, bytes);
    out_.push_back('"');
  }
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, std::int64_t value) {
  Key(key);
  out_.append(std::to_string(value));
  return *this;
}

JsonLine& JsonLine::True(std::string_view key) {
  Key(key);
  out_.append("true");
  return *this;
}

// Values have their control characters escaped, so a newline or NUL passed as `end` cannot also
// occur inside one.
void JsonLine::End(char end) {
  out_.push_back('}');
  out_.push_back(end);
}

}  // namespace quickfp
