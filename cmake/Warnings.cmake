# Strict warnings for the project's own targets only; errors where
# KELVANE_WERROR is on (the presets and CI), warnings in a plain configure.
function(kelvane_strict target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic $<$<BOOL:${KELVANE_WERROR}>:-Werror>>)
endfunction()

# The programs are linked statically where the sanitizers allow it: a run is
# short, and resolving shared libraries would be a large part of it.
function(kelvane_program_link target)
  if(KELVANE_STATIC_PROGRAMS AND NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
    target_link_options(${target} PRIVATE -static)
  endif()
  kelvane_own_allocator(${target})
endfunction()

# operator new and delete on the project's arenas (base/global_new.cpp),
# except under the sanitizers, whose own allocator checks every block.
function(kelvane_own_allocator target)
  if(NOT KELVANE_SANITIZE AND NOT KELVANE_FUZZ)
    target_link_libraries(${target} PRIVATE base_new)
    target_compile_definitions(${target} PRIVATE KELVANE_OWN_ALLOCATOR=1)
  endif()
endfunction()
