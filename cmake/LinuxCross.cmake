# What a cross build for another Linux adds (the toolchain files
# cmake/linux-<arch>.cmake):
# - everything linked statically, the tests too: a foreign program needs no
#   foreign C and C++ run-time on the build machine then, and qemu-user runs
#   some targets' dynamic programs badly (on s390x even an empty main
#   aborts at start-up with "stack smashing detected"). The programs take
#   -static-pie or -static in kelvane_program_link, which marks them.
# - zlib for the target, for the tests, fetched once into the build folder
#   (tools/cross_sysroot.sh).
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT KELVANE_TARGET_TRIPLE)
  return()
endif()

add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KELVANE_LINKED_AS_PROGRAM>>>:-static>")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(STATUS "${KELVANE_QEMU} not found (Debian: qemu-user): the ${CMAKE_SYSTEM_PROCESSOR} tests cannot run here")
endif()

set(KELVANE_SYSROOT ${CMAKE_BINARY_DIR}/sysroot)
set(zlib_library ${KELVANE_SYSROOT}/usr/lib/${KELVANE_MULTIARCH}/libz.a)
if(KELVANE_BUILD_TESTS AND NOT EXISTS ${zlib_library})
  message(STATUS "Fetching zlib for ${KELVANE_DEBIAN_ARCH} into ${KELVANE_SYSROOT}")
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/tools/cross_sysroot.sh ${KELVANE_DEBIAN_ARCH} ${KELVANE_SYSROOT}
                  RESULT_VARIABLE failed)
  if(failed)
    message(STATUS "zlib for ${KELVANE_DEBIAN_ARCH} could not be fetched")
  endif()
endif()
if(EXISTS ${zlib_library})
  set(ZLIB_INCLUDE_DIR ${KELVANE_SYSROOT}/usr/include CACHE PATH "zlib's headers for the target")
  set(ZLIB_LIBRARY ${zlib_library} CACHE FILEPATH "zlib for the target")
endif()
