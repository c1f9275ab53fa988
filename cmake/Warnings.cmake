# Strict warnings for the project's own targets only; errors where
# KELVANE_WERROR is on (the presets and CI), warnings in a plain configure.
function(kelvane_strict target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic $<$<BOOL:${KELVANE_WERROR}>:-Werror>>)
endfunction()

# The programs are position-independent, so that the system loads them at an
# address of its choosing (ASLR), and linked statically where the sanitizers
# allow it: a run is short, and resolving shared libraries would be a large
# part of it. Static and position-independent is static-pie.
function(kelvane_program_link target)
  if(KELVANE_STATIC_PROGRAMS AND NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
    target_link_options(${target} PRIVATE $<IF:$<PLATFORM_ID:Windows>,-static,-static-pie>)
  else()
    # -pie; with -static-pie it would make a dynamic program.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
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
