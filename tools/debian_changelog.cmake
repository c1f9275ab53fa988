# The version (and with DATE, the year) of the newest entry of debian/changelog must be the project's
# (project(... VERSION ...) in CMakeLists.txt), its one source: the package
# is then named as the programs' --version says.
#   cmake -DVERSION=1.0 -DCHANGELOG=debian/changelog -P tools/debian_changelog.cmake
file(STRINGS ${CHANGELOG} first LIMIT_COUNT 1)
if(NOT first MATCHES "^kelvane \\(([^)]+)\\) ")
  message(FATAL_ERROR "${CHANGELOG} does not begin with an entry for kelvane: ${first}")
endif()
# A native package: the version is the project's, with no Debian revision.
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG} says version ${CMAKE_MATCH_1}, CMakeLists.txt says ${VERSION}")
endif()
message(STATUS "${CHANGELOG}: version ${VERSION}, as CMakeLists.txt says")

# With DATE (KELVANE_VERSION_DATE, the year of the manual pages), the newest
# entry's trailer must be of that year: the page and the package's changelog
# date the version alike.
if(DEFINED DATE)
  file(STRINGS ${CHANGELOG} trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  if(NOT trailer MATCHES " ${DATE} [0-9][0-9]:")
    message(FATAL_ERROR "${CHANGELOG} dates version ${VERSION} \"${trailer}\", not in ${DATE} as CMakeLists.txt says")
  endif()
  message(STATUS "${CHANGELOG}: dated ${DATE}, as CMakeLists.txt says")
endif()
