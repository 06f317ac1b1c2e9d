// Fuzzes qfpsum's option parser: words split at NUL bytes parse without a
// fault, each refusal is one of GNU's forms, and the operands kept are
// words of the command line, in its order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sum_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<quickfp::NativeString> words;
  for (std::size_t begin = 0; begin <= bytes.size();) {
    std::size_t end = bytes.find('\0', begin);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view word = bytes.substr(begin, end - begin);
    words.emplace_back(word.begin(), word.end());
    begin = end + 1;
  }
  const std::vector<quickfp::NativeStringView> args(words.begin(), words.end());
  const quickfp::ParsedOptions parsed = quickfp::ParseSumOptions(args);
  if (!parsed.error.empty()) {
    const std::string& error = parsed.error;
    const bool known = error.starts_with("unrecognized option '--") ||
                       error.starts_with("invalid option -- '") ||
                       error.starts_with("option ") ||
                       error.starts_with("invalid number of jobs: '");
    if (!known || error.back() == '\n') __builtin_trap();
    return 0;
  }
  // The operands are words of the line, in order.
  std::size_t next = 0;
  for (const quickfp::NativeString& file : parsed.options.files) {
    while (next < words.size() && words[next] != file) ++next;
    if (next++ == words.size()) __builtin_trap();
  }
  const unsigned jobs = parsed.options.jobs;
  if (jobs > 1024) __builtin_trap();
  return 0;
}
