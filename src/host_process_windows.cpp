// The process on Windows: the command line and the module.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "host_process.h"

namespace quickfp {

namespace {

std::wstring_view LastComponent(std::wstring_view path) {
  return path.substr(path.find_last_of(L"\\/") + 1);
}

// The command line's first token, as the splitter would give it when it holds
// no quote inside: what the process was started as.
std::wstring_view FirstToken(std::wstring_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && static_cast<unsigned>(line[begin]) <= 32) {
    ++begin;
  }
  line.remove_prefix(begin);
  if (!line.empty() && line.front() == L'"') {
    line.remove_prefix(1);
    return line.substr(0, line.find(L'"'));
  }
  std::size_t end = 0;
  while (end < line.size() && static_cast<unsigned>(line[end]) > 32) ++end;
  return line.substr(0, end);
}

}  // namespace

void StartUp() {}

ProgramArguments::ProgramArguments(int argc, char** argv)
    : argc_(argc),
      argv_(argv),
      split_(SplitCommandLine(std::wstring_view(::GetCommandLineW()))) {}

std::size_t ProgramArguments::Count() const { return split_.size(); }

NativeStringView ProgramArguments::At(std::size_t index) const {
  return index < split_.size() ? NativeStringView(split_[index]) : L"";
}

NativeStringView ModuleFileName(int /*argc*/, char** /*argv*/) noexcept {
  // The longest path Windows has, in the process's own storage.
  static wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, std::size(path));
  if (length > 0 && length < std::size(path)) {
    return LastComponent(std::wstring_view(path, length));
  }
  return LastComponent(FirstToken(::GetCommandLineW()));
}

std::uint64_t ModuleOffset(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address) -
         reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

}  // namespace quickfp
