// The process on POSIX: argv, /proc/self/exe and the ELF header.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <string_view>

#include "host_process.h"

// The linker's symbol for the first byte of the executable's image.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)

namespace quickfp {

namespace {

std::string_view LastComponent(std::string_view path) {
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

void StartUp() { ::signal(SIGPIPE, SIG_IGN); }

ProgramArguments::ProgramArguments(int argc, char** argv)
    : argc_(argc), argv_(argv) {}

std::size_t ProgramArguments::Count() const {
  return static_cast<std::size_t>(argc_);
}

NativeStringView ProgramArguments::At(std::size_t index) const {
  return index < static_cast<std::size_t>(argc_) ? argv_[index] : "";
}

NativeStringView ModuleFileName(int argc, char** argv) noexcept {
  static char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  // A path past PATH_MAX cannot be read, or would come back cut.
  if (length > 0 && static_cast<std::size_t>(length) < sizeof path) {
    return LastComponent(
        std::string_view(path, static_cast<std::size_t>(length)));
  }
  return argc > 0 && argv[0] != nullptr ? LastComponent(argv[0]) : "";
}

std::uint64_t ModuleOffset(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address) -
         reinterpret_cast<std::uintptr_t>(__ehdr_start);
}

}  // namespace quickfp
