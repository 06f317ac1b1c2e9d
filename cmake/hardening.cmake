# Hardening as a distribution builds its packages (Debian's dpkg-buildflags
# with hardening=+all), for every program here: the tools, the tests and the
# floor program of the benchmarks, so that the benchmarks weigh like with like.
option(QUICKFP_HARDENING "Build with the distribution's hardening flags" ON)
if(NOT QUICKFP_HARDENING)
  return()
endif()

if(WIN32)
  # Relocatable at a high-entropy (64-bit) random address, with a
  # non-executable stack and heap. Recent binutils sets all three by default;
  # stated here so that a toolchain that does not still gives them.
  add_link_options(-Wl,--dynamicbase,--high-entropy-va,--nxcompat)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong;-fstack-clash-protection>")
  # Control-flow protection, in each CPU's own form, as dpkg-buildflags
  # chooses it: CET's marks on x86-64, pointer authentication and BTI on Arm.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-fcf-protection>")
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-mbranch-protection=standard>")
  endif()
  # Fortified calls need optimisation; under a sanitizer they would pass by
  # its interceptors, which check more.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    add_compile_options(
      "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  endif()
  # Full RELRO: every relocation done at start-up, then read-only.
  add_link_options(-Wl,-z,relro,-z,now)
endif()
