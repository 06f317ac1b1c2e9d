// Splitting of one Windows command line into arguments.
#include "command_line.h"

namespace quickfp {

namespace {

template <class C>
constexpr unsigned Code(C c) {
  return static_cast<std::make_unsigned_t<C>>(c);
}

}  // namespace

template <class C>
std::vector<std::basic_string<C>> SplitCommandLine(
    std::basic_string_view<C> line) {
  // The platform hands over a NUL-terminated line: nothing after a NUL is
  // part of it.
  line = line.substr(0, line.find(C{0}));
  std::vector<std::basic_string<C>> args;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    for (;;) {
      while (i < n && Code(line[i]) <= 32) ++i;
      if (i + 1 < n && line[i] == C('"') && line[i + 1] == C('"')) {
        i += 2;  // an empty quoted argument is dropped
        continue;
      }
      break;
    }
    if (i >= n) break;
    std::basic_string<C> arg;
    while (i < n && Code(line[i]) > 32) {
      if (line[i] == C('"')) {
        ++i;
        while (i < n && line[i] != C('"')) arg.push_back(line[i++]);
        if (i < n) ++i;  // the closing quote
      } else {
        arg.push_back(line[i++]);
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

template std::vector<std::string> SplitCommandLine(std::string_view);
template std::vector<std::wstring> SplitCommandLine(std::wstring_view);

}  // namespace quickfp
