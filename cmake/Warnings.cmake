# Strict warnings for the project's own targets only; errors where
# KELVANE_WERROR is on (the presets and CI), warnings in a plain configure.
function(kelvane_strict target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic $<$<BOOL:${KELVANE_WERROR}>:-Werror>>)
endfunction()

# The programs are position-independent, so that the system loads them at an
# address of its choosing (ASLR), and linked statically where the sanitizers
# allow it: a run is short, and resolving shared libraries would be a large
# part of it. Static and position-independent is static-pie; where the C
# library has no start-up file for it (Debian's s390x cross glibc ships no
# rcrt1.o) they are plain static programs instead. KELVANE_PROGRAM_LINKAGE
# says which: static-pie, static or dynamic (Windows: static).
set(KELVANE_PROGRAM_LINKAGE dynamic)
if(KELVANE_STATIC_PROGRAMS AND NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
  set(KELVANE_PROGRAM_LINKAGE static)
  if(NOT WIN32)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
    check_cxx_source_compiles("int main() { return 0; }" KELVANE_STATIC_PIE_LINKS)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(KELVANE_STATIC_PIE_LINKS)
      set(KELVANE_PROGRAM_LINKAGE static-pie)
    else()
      message(STATUS "static-pie does not link here: the programs are linked -static, at a fixed address")
    endif()
  endif()
endif()

function(kelvane_program_link target)
  # A cross build for another Linux links everything else -static
  # (cmake/LinuxCross.cmake); a program takes its own options alone.
  set_target_properties(${target} PROPERTIES KELVANE_LINKED_AS_PROGRAM ON)
  if(KELVANE_PROGRAM_LINKAGE STREQUAL "static-pie")
    target_link_options(${target} PRIVATE -static-pie)
  elseif(KELVANE_PROGRAM_LINKAGE STREQUAL "static")
    target_link_options(${target} PRIVATE -static)
  else()
    # -pie; with -static-pie it would make a dynamic program.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  kelvane_startup_order(${target})
  kelvane_own_allocator(${target})
endfunction()

# operator new and delete on the project's arenas (base/memory/global_new.cpp),
# except under the sanitizers, whose own allocator checks every block.
function(kelvane_own_allocator target)
  if(NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
    target_link_libraries(${target} PRIVATE base_new)
    target_compile_definitions(${target} PRIVATE KELVANE_OWN_ALLOCATOR=1)
  endif()
endfunction()
