# `cpack -G ZIP` in a build folder makes kelvane-<version>-<system>-<processor>.zip
# of what `cmake --install` installs: on Windows both programs, the sample
# map, a guide for Windows users, the licence and the manual pages as plain
# text (rendered on the building host at packaging time, with groff), all
# text with CRLF line ends; elsewhere the programs and the manual pages as
# they are.

# The processor the programs are built for, as packages name it.
set(kelvane_processor "${CMAKE_SYSTEM_PROCESSOR}")
if(NOT kelvane_processor AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A cross build whose toolchain file does not say: the compiler's target.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE kelvane_target
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "-.*" "" kelvane_processor "${kelvane_target}")
endif()
string(TOLOWER "${kelvane_processor}" kelvane_processor)
if(kelvane_processor MATCHES "^(amd64|x64)$")
  set(kelvane_processor x86_64)
endif()
if(WIN32)
  set(kelvane_system windows)
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" kelvane_system)
endif()

if(WIN32)
  # A folder of its own, as Windows programs come: the programs at its top,
  # the sample map beside them to try them on.
  set(CMAKE_INSTALL_BINDIR .)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/sample.map DESTINATION .)
  # The guide for Windows users (docs/windows/README.txt) and the licence,
  # with CRLF line ends (tools/crlf_copy.cmake).
  foreach(pair "docs/windows/README.txt=README.txt" "LICENSE=LICENSE.txt")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    install(CODE "
      execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DINPUT=${PROJECT_SOURCE_DIR}/${source}\"
                              \"-DOUTPUT=${CMAKE_BINARY_DIR}/package-text/${name}\"
                              -P \"${PROJECT_SOURCE_DIR}/tools/crlf_copy.cmake\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"${name} of the package could not be written\")
      endif()
      file(INSTALL \"${CMAKE_BINARY_DIR}/package-text/${name}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    ")
  endforeach()
  # Each page as text, under the page's name: kelvane.txt, sorbenil.txt,
  # with CRLF line ends as the README.
  find_program(KELVANE_GROFF groff)
  if(NOT KELVANE_GROFF)
    install(CODE "message(FATAL_ERROR \"groff is needed to put the manual pages into the package as text (Debian: groff-base)\")")
  endif()
  foreach(page kelvane sorbenil)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
    set(text ${CMAKE_BINARY_DIR}/manual-text/${page}.txt)
    install(CODE "
      file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/manual-text\")
      execute_process(COMMAND \"${KELVANE_GROFF}\" -man -Tascii -P-c -P-b -P-o -P-u \"${source}\"
                      OUTPUT_FILE \"${text}.lf\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"groff could not render ${source}\")
      endif()
      execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DINPUT=${text}.lf\" \"-DOUTPUT=${text}\"
                              -P \"${PROJECT_SOURCE_DIR}/tools/crlf_copy.cmake\")
      file(INSTALL \"${text}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}\")
    ")
  endforeach()
endif()

set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "kelvane and sorbenil: tile maps drawn as BMP pictures")
set(CPACK_PACKAGE_FILE_NAME kelvane-${PROJECT_VERSION}-${kelvane_system}-${kelvane_processor})
set(CPACK_GENERATOR ZIP)
include(CPack)
