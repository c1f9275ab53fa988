# What the Linux cross toolchain files share: Debian's cross compiler for
# KELVANE_TARGET_TRIPLE, its libraries and headers, and qemu-user as the
# emulator that runs the tests, GoogleTest's discovery and, through the test
# runner, the programs (cmake/LinuxCross.cmake does the rest). The file
# that includes this one sets
#   CMAKE_SYSTEM_PROCESSOR   the processor, as uname names it
#   KELVANE_TARGET_TRIPLE    the cross compilers' prefix
#   KELVANE_DEBIAN_ARCH      the architecture as Debian names it (zlib's package)
#   KELVANE_MULTIARCH        Debian's folder name for its libraries
#   KELVANE_QEMU             the qemu-user program for it
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVANE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVANE_TARGET_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${KELVANE_TARGET_TRIPLE}-gcc)
# Said before CMake's own "compiler not found", which names no package.
find_program(KELVANE_CROSS_GXX NAMES ${KELVANE_TARGET_TRIPLE}-g++ NO_CACHE)
find_program(KELVANE_CROSS_QEMU NAMES ${KELVANE_QEMU} NO_CACHE)
if(NOT KELVANE_CROSS_GXX OR NOT KELVANE_CROSS_QEMU)
  message(FATAL_ERROR "The ${KELVANE_TARGET_TRIPLE} cross build needs Debian's cross compiler and "
                      "qemu-user; install them with:\n"
                      "  apt-get install g++-${KELVANE_TARGET_TRIPLE} qemu-user googletest")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No binfmt handler is needed or registered: everything foreign that runs
# is started through the emulator by name.
find_program(KELVANE_QEMU_PROGRAM NAMES ${KELVANE_QEMU} PATHS /usr/bin NO_CACHE)
if(KELVANE_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVANE_QEMU_PROGRAM})
endif()
