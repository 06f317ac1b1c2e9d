// JSON strings, base64 and names as qfpsum's JSON Lines records write them.
#include <gtest/gtest.h>
#include <quickfp/json_text.h>

#include <string>

namespace quickfp {
namespace {

std::string Json(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

std::string Base64(std::string_view bytes) {
  std::string out;
  AppendBase64(out, bytes);
  return out;
}

TEST(AppendJsonString, EscapesWhatJsonAndJavaScriptNeed) {
  struct Case {
    std::string_view bytes;
    std::string_view json;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"plain name.txt", R"("plain name.txt")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      // U+2028 and U+2029 end lines in JavaScript; other characters stay.
      {"a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
      {"\u00e9\u20ac\U0001F600", "\"\u00e9\u20ac\U0001F600\""},
      // Each byte outside valid UTF-8 is U+FFFD: a stray continuation, a
      // lead without its end, an overlong form, a surrogate.
      {"a\x80z", "\"a\ufffdz\""},
      {"\xe2\x82", "\"\ufffd\ufffd\""},
      {"\xc0\xaf", "\"\ufffd\ufffd\""},
      {"\xed\xa0\x80", "\"\ufffd\ufffd\ufffd\""},
      {"\xff\xfe", "\"\ufffd\ufffd\""},
  };
  for (const Case& c : cases) EXPECT_EQ(Json(c.bytes), c.json) << c.json;
}

TEST(AppendBase64, GivesTheStandardAlphabetPadded) {
  // The test vectors of RFC 4648, and bytes that use its last two digits.
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("f"), "Zg==");
  EXPECT_EQ(Base64("fo"), "Zm8=");
  EXPECT_EQ(Base64("foo"), "Zm9v");
  EXPECT_EQ(Base64("foob"), "Zm9vYg==");
  EXPECT_EQ(Base64("fooba"), "Zm9vYmE=");
  EXPECT_EQ(Base64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(Base64("\xfb\xff\xbf"), "+/+/");
  EXPECT_EQ(Base64(std::string_view("\0\0", 2)), "AAA=");
}

TEST(IsUtf8, TellsValidFromInvalid) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("name \u00e9\U0010FFFF"));
  EXPECT_FALSE(IsUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(IsUtf8("ab\xc3"));
}

TEST(JsonLine, WritesFieldsInOrderAndNameBytesOnlyWhenNeeded) {
  std::string out = "x";
  JsonLine(out)
      .Text("status", "ok")
      .Name("name", "\u00e9")
      .Name("from", "a\xff")
      .Number("size", -1)
      .True("cut")
      .End('\0');
  const std::string_view line =
      "x{\"status\":\"ok\",\"name\":\"\u00e9\","
      "\"from\":\"a\ufffd\",\"from_bytes\":\"Yf8=\","
      "\"size\":-1,\"cut\":true}";
  EXPECT_EQ(out, std::string(line) + '\0');
}

}  // namespace
}  // namespace quickfp
