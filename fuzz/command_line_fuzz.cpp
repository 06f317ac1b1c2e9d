// Fuzzes the command-line splitter: no argument holds a double quote, an
// argument list quoted back splits into the same list, and no read leaves the
// line (the line lies in a buffer of exactly its size).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

// Quotes every argument, so that splitting the result gives `args` again; an
// empty argument, which only an unclosed quote at the line's end can give, is
// that quote again.
std::wstring QuoteBack(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const auto& arg : args) {
    if (!line.empty()) line.push_back(L' ');
    line.push_back(L'"');
    if (!arg.empty()) line += arg + L'"';
  }
  return line;
}

void Check(const wchar_t* units, std::size_t count) {
  // A copy of exactly `count` units: a read past the end is a heap overflow.
  std::unique_ptr<wchar_t[]> line(new wchar_t[count]);
  if (count != 0) std::memcpy(line.get(), units, count * sizeof(wchar_t));
  const auto args =
      quickfp::SplitCommandLine(std::wstring_view(line.get(), count));
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].find(L'"') != std::wstring::npos) __builtin_trap();
    if (args[i].find(L'\0') != std::wstring::npos) __builtin_trap();
    if (args[i].empty() && i + 1 != args.size()) __builtin_trap();
  }
  const std::wstring quoted = QuoteBack(args);
  if (quickfp::SplitCommandLine(quoted) != args) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The bytes as UTF-16 code units, as Windows hands the line over.
  std::vector<wchar_t> wide(size / 2);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<wchar_t>(data[2 * i] | data[2 * i + 1] << 8);
  }
  Check(wide.data(), wide.size());
  return 0;
}
