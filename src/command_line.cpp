// Splitting of one Windows command line into arguments.
#include "command_line.h"

#include <cstdint>

namespace quickfp {

namespace {

constexpr bool IsSeparator(wchar_t c) {
  return static_cast<std::uint32_t>(c) <= 32;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
  // The platform hands over a NUL-terminated line: nothing after a NUL is
  // part of it.
  line = line.substr(0, line.find(L'\0'));
  std::vector<std::wstring> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    for (;;) {
      while (i < n && IsSeparator(line[i])) ++i;
      if (i + 1 < n && line[i] == L'"' && line[i + 1] == L'"') {
        i += 2;  // an empty quoted argument is dropped
        continue;
      }
      break;
    }
    if (i >= n) break;
    std::wstring arg;
    while (i < n && !IsSeparator(line[i])) {
      if (line[i] == L'"') {
        ++i;
        while (i < n && line[i] != L'"') arg.push_back(line[i++]);
        if (i < n) ++i;  // the closing quote
      } else {
        arg.push_back(line[i++]);
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace quickfp
