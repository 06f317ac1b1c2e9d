// The process on Windows: the command line, the module and the standard
// error handle.
#include <windows.h>

#include <string>

#include "command_line.h"
#include "host_process.h"

namespace quickfp {

namespace {

void WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                     &done, nullptr) ||
        done == 0) {
      return;
    }
    bytes.remove_prefix(done);
  }
}

}  // namespace

void StartUp() {}

ProgramArguments::ProgramArguments(int argc, char** argv)
    : argc_(argc),
      argv_(argv),
      split_(SplitCommandLine(std::wstring_view(::GetCommandLineW()))) {}

NativeStringView ProgramArguments::At(std::size_t index) const {
  return index < split_.size() ? NativeStringView(split_[index]) : L"";
}

NativeString ModuleFileName() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length == 0) return L"quickfp.exe";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut short: a long path
  }
  return path.substr(path.find_last_of(L"\\/") + 1);
}

std::uint64_t ModuleOffset(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) -
         reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr));
}

void WriteStandardError(NativeStringView report) {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::string oem;
  if (!report.empty()) {
    const int size = static_cast<int>(report.size());
    const int length = ::WideCharToMultiByte(CP_OEMCP, 0, report.data(), size,
                                             nullptr, 0, nullptr, nullptr);
    oem.resize(static_cast<std::size_t>(length));
    ::WideCharToMultiByte(CP_OEMCP, 0, report.data(), size, oem.data(), length,
                          nullptr, nullptr);
  }
  WriteAll(handle, oem);
  WriteAll(handle, "\r\n");
}

}  // namespace quickfp
