// Splitting of one Windows command line into arguments, and its program.
#include "command_line.h"

#include <cstdint>

namespace quickfp {

namespace {

constexpr bool IsSeparator(wchar_t c) {
  return static_cast<std::uint32_t>(c) <= 32;
}

// The start of the argument at or after `i`: separators and empty quoted
// arguments before it are skipped.
std::size_t NextArgument(std::wstring_view line, std::size_t i) {
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i + 1 < line.size() && line[i] == L'"' && line[i + 1] == L'"') {
      i += 2;  // an empty quoted argument is dropped
      continue;
    }
    return i;
  }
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
    i = NextArgument(line, i);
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

std::wstring_view LastPathComponent(std::wstring_view path) noexcept {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

std::wstring_view ProgramFileName(std::wstring_view line) noexcept {
  line = line.substr(0, line.find(L'\0'));
  line.remove_prefix(NextArgument(line, 0));
  std::wstring_view program;
  if (!line.empty() && line.front() == L'"') {
    program = line.substr(1, line.find(L'"', 1) - 1);
  } else {
    std::size_t end = 0;
    while (end < line.size() && !IsSeparator(line[end])) ++end;
    program = line.substr(0, end);
  }
  return LastPathComponent(program);
}

}  // namespace quickfp
