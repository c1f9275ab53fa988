# The code that a short run executes, laid out side by side.
#
# A run on a small map executes a few hundred functions of the programs'
# 1.2 MB of code. The system maps a program's code 64 KB at a time, at the
# first call into each piece, and each of those page faults costs a few
# microseconds of a run that takes under a millisecond: spread over the
# code as the linker lays it out by default, those functions cost twenty of
# them, side by side a handful. Every function is compiled into a section
# of its own, and LLD, given the list of cmake/startup_order.txt
# (tools/startup_order.py writes it), puts those first in the order the
# list gives. A name the programs no longer have is passed over: a stale
# list costs speed, never correctness.
#
# Only for the statically linked programs of a native build, the ones whose
# start-up is timed (a shared C library's code lies elsewhere anyway), and
# where LLD links them; elsewhere the default layout stays.
# KELVANE_PROGRAMS_ORDERED says whether the programs are laid out so.
option(KELVANE_STARTUP_ORDER "Lay out the code short runs execute side by side (needs LLD)" ON)
set(KELVANE_STARTUP_ORDER_FILE "${CMAKE_CURRENT_LIST_DIR}/startup_order.txt")
set(KELVANE_STARTUP_ORDER_LINK_OPTIONS -fuse-ld=lld
    -Wl,--symbol-ordering-file=${KELVANE_STARTUP_ORDER_FILE} -Wl,--no-warn-symbol-ordering)
set(KELVANE_PROGRAMS_ORDERED OFF)
if(KELVANE_STARTUP_ORDER AND KELVANE_PROGRAM_LINKAGE MATCHES "^static" AND NOT WIN32
   AND NOT CMAKE_CROSSCOMPILING AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fPIE -ffunction-sections")
  set(CMAKE_REQUIRED_LINK_OPTIONS -${KELVANE_PROGRAM_LINKAGE} ${KELVANE_STARTUP_ORDER_LINK_OPTIONS})
  check_cxx_source_compiles("int main() { return 0; }" KELVANE_LLD_ORDERS_PROGRAMS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(KELVANE_LLD_ORDERS_PROGRAMS)
    set(KELVANE_PROGRAMS_ORDERED ON)
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "LLD does not link the programs here: their code keeps the default layout")
  endif()
endif()

function(kelvane_startup_order target)
  if(KELVANE_PROGRAMS_ORDERED)
    target_link_options(${target} PRIVATE ${KELVANE_STARTUP_ORDER_LINK_OPTIONS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KELVANE_STARTUP_ORDER_FILE})
  endif()
endfunction()
