// The process on Windows: the command line and the module.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "host_process.h"

namespace quickfp {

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
    return LastPathComponent(std::wstring_view(path, length));
  }
  return ProgramFileName(::GetCommandLineW());
}

std::uint64_t ModuleOffset(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address) -
         reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

}  // namespace quickfp
