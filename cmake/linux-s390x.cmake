# Cross build for 64-bit big-endian IBM Z (s390x) Linux with Debian's cross compiler
# (g++-s390x-linux-gnu), tested under qemu-s390x:
#   cmake --workflow --preset linux-s390x
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELVANE_TARGET_TRIPLE s390x-linux-gnu)
set(KELVANE_DEBIAN_ARCH s390x)
set(KELVANE_MULTIARCH s390x-linux-gnu)
set(KELVANE_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
