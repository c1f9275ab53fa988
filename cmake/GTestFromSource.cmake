# A cross build has no GoogleTest library for its target: Debian's googletest
# package ships the sources, built here with the target's compiler. Gives
# the same GTest::gtest and GTest::gtest_main targets as find_package(GTest).
set(KELVANE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the target in a cross build")
if(CMAKE_CROSSCOMPILING AND NOT TARGET GTest::gtest AND EXISTS ${KELVANE_GTEST_SOURCE_DIR}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KELVANE_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(GTest_FOUND TRUE)
endif()
