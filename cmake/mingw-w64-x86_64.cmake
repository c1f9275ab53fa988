# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers (the
# -posix ones, whose C++ library has std::thread), run under Wine:
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELVANE_TARGET_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELVANE_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELVANE_TARGET_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${KELVANE_TARGET_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${KELVANE_TARGET_TRIPLE}-windres)
# Said before CMake's own "compiler not found", which names no package.
find_program(KELVANE_CROSS_GXX NAMES ${KELVANE_TARGET_TRIPLE}-g++-posix NO_CACHE)
if(NOT KELVANE_CROSS_GXX)
  message(FATAL_ERROR "The Windows cross build needs Debian's MinGW-w64 compilers; install them and "
                      "what its tests need with:\n"
                      "  apt-get install g++-mingw-w64-x86-64-posix wine64 googletest "
                      "libz-mingw-w64-dev groff-base bsdutils")
endif()

# Libraries and headers of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KELVANE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
