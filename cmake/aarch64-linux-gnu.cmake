# Cross-compiles for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, and
# runs what it builds under qemu-user (Debian's qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The dynamically linked test programs find the Arm loader and libraries in
# the cross toolchain's root.
find_program(QUICKFP_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(QUICKFP_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUICKFP_QEMU} -L /usr/${triple})
endif()
