# The title line of each manual page names the project's version and date,
# which CMakeLists.txt gives: project(... VERSION ...) and
# KELVANE_VERSION_DATE. The pages are kept in the source tree as they are
# installed, so that `man -l docs/man/kelvane.1` shows them as they are.
#
#   cmake -DMODE=check  -DVERSION=1.0 -DDATE=2026 [-DPAGES=a.1;b.1] -P tools/man_pages.cmake
#   cmake -DMODE=update -DVERSION=1.0 -DDATE=2026 [-DPAGES=a.1;b.1] -P tools/man_pages.cmake
#
# The pages are those under docs/man unless PAGES names others. check fails,
# naming each page that differs; update writes the title lines
# (`cmake --build --preset release --target man_pages` runs it with the
# project's values). A page's title line is
#   .TH KELVANE 1 "<date>" "kelvane <version>" "User Commands"
# with the page's name taken from its file name.
cmake_minimum_required(VERSION 3.25)

if(NOT MODE MATCHES "^(check|update)$" OR NOT DEFINED VERSION OR NOT DEFINED DATE)
  message(FATAL_ERROR "usage: cmake -DMODE=check|update -DVERSION=V -DDATE=D -P man_pages.cmake")
endif()

# The pages: PAGES, a list, or else every page under docs/man.
if(NOT DEFINED PAGES)
  get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  file(GLOB PAGES "${root}/docs/man/*.1")
endif()
if(NOT PAGES)
  message(FATAL_ERROR "no manual pages")
endif()

set(differing "")
foreach(page IN LISTS PAGES)
  get_filename_component(name "${page}" NAME_WE)
  string(TOUPPER "${name}" title)
  file(READ "${page}" text)
  string(REGEX MATCH "^\\.TH [^\n]*" line "${text}")
  if(NOT line)
    message(FATAL_ERROR "${page}: the first line is not a .TH title line")
  endif()
  set(wanted ".TH ${title} 1 \"${DATE}\" \"${name} ${VERSION}\" \"User Commands\"")
  if(line STREQUAL wanted)
    continue()
  endif()
  if(MODE STREQUAL "check")
    list(APPEND differing "${page}")
    message(SEND_ERROR "${page}\n  has:  ${line}\n  want: ${wanted}")
  else()
    string(LENGTH "${line}" length)
    string(SUBSTRING "${text}" ${length} -1 rest)
    file(WRITE "${page}" "${wanted}${rest}")
    message(STATUS "${page}: ${wanted}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "the manual pages do not name version ${VERSION} of ${DATE}: "
                      "cmake --build --preset release --target man_pages writes them")
endif()
