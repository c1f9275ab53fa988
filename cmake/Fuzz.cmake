# The fuzz build instruments everything it compiles, the layer libraries
# included, with coverage, AddressSanitizer and UndefinedBehaviorSanitizer;
# the fuzz targets then link the same libraries as the programs.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (configure with the fuzz preset)")
endif()
add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g -D_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=address,undefined)
