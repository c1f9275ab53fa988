# Cross build for 64-bit ARM (aarch64) Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), tested under qemu-aarch64:
#   cmake --workflow --preset linux-arm64
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVANE_TARGET_TRIPLE aarch64-linux-gnu)
set(KELVANE_DEBIAN_ARCH arm64)
set(KELVANE_MULTIARCH aarch64-linux-gnu)
set(KELVANE_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
