// Files of the kernel's that the end-to-end suites read as a user would.
#ifndef QUICKFP_TESTS_SUPPORT_KERNEL_FILES_POSIX_H_
#define QUICKFP_TESTS_SUPPORT_KERNEL_FILES_POSIX_H_

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace quickfp::testing_support {

/// A sysfs attribute that promises a page's size and holds less text, if
/// this system has one readable; else empty.
inline std::string SysfsAttribute() {
  for (const char* candidate :
       {"/sys/devices/system/cpu/online", "/sys/kernel/uevent_seqnum",
        "/sys/devices/system/cpu/possible"}) {
    struct stat st {};
    if (::stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        ::access(candidate, R_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_SUPPORT_KERNEL_FILES_POSIX_H_
