// The pieces of qfpsum's JSON Lines records: strings escaped as JSON wants
// them, names that are not UTF-8 carried whole in base64, one form for
// every face of quickfp.
#ifndef QUICKFP_JSON_TEXT_H_
#define QUICKFP_JSON_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace quickfp {

/// True when `bytes` are valid UTF-8 (no overlong form, no surrogate, at
/// most U+10FFFF).
bool IsUtf8(std::string_view bytes);

/// Appends `bytes` as a JSON string, quotes included: '"', '\\' and the
/// control characters escaped (\b \f \n \r \t, else \u00XX), U+2028 and
/// U+2029 as \u2028 and \u2029 (they end lines in JavaScript), and each
/// byte that is not part of valid UTF-8 as U+FFFD.
void AppendJsonString(std::string& out, std::string_view bytes);

/// Appends the base64 of `bytes` (RFC 4648, padded with '=').
void AppendBase64(std::string& out, std::string_view bytes);

/// One JSON object on one line, made field by field into `out`: "{", the
/// fields in the order given, and "}" with `end` at End.
class JsonLine {
 public:
  explicit JsonLine(std::string& out) : out_(out) { out_.push_back('{'); }

  /// A string field: `value` as AppendJsonString writes it.
  JsonLine& Text(std::string_view key, std::string_view value);
  /// A name: `key` as Text writes it and, where the name is not UTF-8, a
  /// field KEY_bytes with its exact bytes in base64.
  JsonLine& Name(std::string_view key, std::string_view bytes);
  /// A number field.
  JsonLine& Number(std::string_view key, std::int64_t value);
  /// A field `true`.
  JsonLine& True(std::string_view key);
  /// Closes the object and ends the line with `end`.
  void End(char end = '\n');

 private:
  void Key(std::string_view key);

  std::string& out_;
  bool first_ = true;
};

}  // namespace quickfp

#endif  // QUICKFP_JSON_TEXT_H_
