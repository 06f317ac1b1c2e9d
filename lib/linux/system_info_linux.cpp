// What the batch asks of the OS on POSIX: its error texts and its CPUs.
#include <quickfp/batch.h>
#include <sched.h>

#include <cstring>
#include <system_error>

#include "system_info.h"

namespace quickfp {

std::string SystemErrorText(int code) {
  return std::system_category().message(code);
}

std::string SystemErrorName(int code) {
  const char* name = ::strerrorname_np(code);
  return name != nullptr ? std::string(name) : std::to_string(code);
}

unsigned AvailableCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace quickfp
