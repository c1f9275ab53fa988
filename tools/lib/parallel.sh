# Sourced by the scripts that build and test (tools/test.sh,
# tools/render_sample.sh, tools/build_deb.sh, .ci/run): cmake --build and
# ctest use every core of the machine, unless CMAKE_BUILD_PARALLEL_LEVEL or
# CTEST_PARALLEL_LEVEL already says how many jobs to run. The presets name
# no job count of their own, so these are what count; a test that cannot run
# beside others says so itself (RESOURCE_LOCK or RUN_SERIAL in
# tests/CMakeLists.txt).
_cores=$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$_cores}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$_cores}
unset _cores
