# Writes the README.txt of the Windows package: Windows first (how to run the
# programs in a console, - and the device names, docs/windows/README-start.txt),
# then the opening of README.md (what the programs do) and its list of how
# they behave on Windows, leaving out the build instructions and the Debian
# set-up. CRLF line ends, as Windows editors expect.
#   cmake -DSOURCE_DIR=... -DOUTPUT=.../README.txt -P tools/windows_readme.cmake
file(READ ${SOURCE_DIR}/docs/windows/README-start.txt start)
file(READ ${SOURCE_DIR}/README.md readme)

# The opening: everything before the first section.
string(FIND "${readme}" "\n## " first_section)
if(first_section LESS 0)
  message(FATAL_ERROR "README.md has no sections")
endif()
string(SUBSTRING "${readme}" 0 ${first_section} opening)

# The list of Windows habits, up to the section after it.
set(habits_start "On Windows the programs behave")
string(FIND "${readme}" "${habits_start}" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md has no paragraph \"${habits_start} ...\"")
endif()
string(SUBSTRING "${readme}" ${at} -1 habits)
string(FIND "${habits}" "\n## " end)
if(end GREATER_EQUAL 0)
  string(SUBSTRING "${habits}" 0 ${end} habits)
endif()

string(STRIP "${opening}" opening)
string(STRIP "${habits}" habits)
set(text "${start}${opening}\n\n## Windows\n\n${habits}\n")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
