// std::terminate for the statically linked tool: an abort, without the
// verbose handler of libstdc++, whose demangler and stdio would otherwise be
// linked into the image and relocated at every start.
#include <cstdlib>

namespace __gnu_cxx {  // NOLINT(cert-dcl58-cpp): replaces the library's

[[noreturn]] void __verbose_terminate_handler() {  // NOLINT
  std::abort();
}

}  // namespace __gnu_cxx
