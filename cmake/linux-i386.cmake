# Cross build for 32-bit x86 (i686) Linux with Debian's cross compiler
# (g++-i686-linux-gnu), tested under qemu-i386:
#   cmake --workflow --preset linux-i386
# qemu-i386 even on an x86_64 machine: a kernel built without 32-bit
# support runs no i686 program itself.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVANE_TARGET_TRIPLE i686-linux-gnu)
set(KELVANE_DEBIAN_ARCH i386)
set(KELVANE_MULTIARCH i386-linux-gnu)
set(KELVANE_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
