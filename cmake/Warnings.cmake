# Strict warnings for the project's own targets only.
function(kelvane_strict target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Werror>)
endfunction()

# The programs are linked statically where the sanitizers allow it: a run is
# short, and resolving shared libraries would be a large part of it.
function(kelvane_program_link target)
  if(NOT KELVANE_SANITIZE)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
