# What a build for Windows adds: static programs and tests (a clean Windows
# has no MinGW run-time DLLs), Windows 10 as the oldest target, and, in a
# cross build, Wine as the emulator that runs the tests and GoogleTest's
# discovery. Wine keeps its prefix inside the build folder, so a build never
# touches the user's own; the first run creates it (some 15 s), done here
# once, at configure time, so that parallel first runs cannot race on it.
if(NOT WIN32)
  return()
endif()

add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_link_options(-static)

if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # Debian's wine64 package puts its loader in Wine's library folder.
  find_program(KELVANE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CACHE)
  find_program(KELVANE_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CACHE)
  if(KELVANE_WINE64 AND KELVANE_WINESERVER)
    set(KELVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${KELVANE_WINE_PREFIX} WINEDEBUG=-all ${KELVANE_WINE64})
    if(NOT EXISTS ${KELVANE_WINE_PREFIX}/system.reg)
      message(STATUS "Creating the Wine prefix ${KELVANE_WINE_PREFIX}")
      execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init
                      OUTPUT_QUIET ERROR_QUIET)
    endif()
  else()
    message(STATUS "wine64 not found (Debian: wine64): the Windows tests cannot run here")
  endif()
endif()
