// The process on POSIX: argv, /proc/self/exe, the ELF header and fd 2.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "host_process.h"

// The linker's symbol for the first byte of the executable's image.
extern "C" const char __ehdr_start[];  // NOLINT(bugprone-reserved-identifier)

namespace quickfp {

namespace {

// Carries on after a partial or interrupted write; any other failure drops the rest without
// telling the caller.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

}  // namespace

// With SIGPIPE ignored, writing to a pipe without a reader fails with EPIPE instead of killing the
// process.
void StartUp() { ::signal(SIGPIPE, SIG_IGN); }

ProgramArguments::ProgramArguments(int argc, char** argv)
    : argc_(argc), argv_(argv) {}

NativeStringView ProgramArguments::At(std::size_t index) const {
  // Past the last argument the text is empty, so RunTool can ask for arguments 1 and 2 without
  // checking the count.
  return index < static_cast<std::size_t>(argc_) ? argv_[index] : "";
}

NativeString ModuleFileName() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) return "quickfp";
  // readlink writes no NUL, so the length must bound the view.
  const std::string_view full(path, static_cast<std::size_t>(length));
  // Without a slash, npos + 1 wraps to 0 and the whole text stays.
  return NativeString(full.substr(full.rfind('/') + 1));
}

std::uint64_t ModuleOffset(const void* address) {
  // Counting from the image's start makes the offset independent of the load address.
  return reinterpret_cast<std::uintptr_t>(address) -
         reinterpret_cast<std::uintptr_t>(__ehdr_start);
}

void WriteStandardError(NativeStringView report) {
  WriteAll(STDERR_FILENO, report);
  WriteAll(STDERR_FILENO, "\r\n");
}

}  // namespace quickfp
