# The form compiler runs at build time, so it must run on the build machine.
# A native build builds it as a target of its own; a cross build takes it
# from KELVANE_FORMC_EXECUTABLE, or builds it in a nested native build of the
# same sources (build/<preset>/host-tools). Sets KELVANE_FORMC, the command,
# and KELVANE_FORMC_DEPENDS, what a step that runs it depends on.
set(KELVANE_FORMC_EXECUTABLE "" CACHE FILEPATH
    "A form compiler (tools/formc) built for this machine, for a cross build")

if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(formc)
  set(KELVANE_FORMC formc)
  set(KELVANE_FORMC_DEPENDS formc)
elseif(KELVANE_FORMC_EXECUTABLE)
  set(KELVANE_FORMC ${KELVANE_FORMC_EXECUTABLE})
  set(KELVANE_FORMC_DEPENDS ${KELVANE_FORMC_EXECUTABLE})
else()
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(KELVANE_FORMC ${host_dir}/bin/formc)
  # Always built: its own build knows when formc is up to date.
  ExternalProject_Add(host_formc
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DKELVANE_HOST_TOOLS_ONLY=ON
               -DKELVANE_WERROR=${KELVANE_WERROR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target formc
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${KELVANE_FORMC}
    USES_TERMINAL_BUILD ON)
  set(KELVANE_FORMC_DEPENDS host_formc ${KELVANE_FORMC})
endif()
set(KELVANE_FORMC ${KELVANE_FORMC} PARENT_SCOPE)
set(KELVANE_FORMC_DEPENDS ${KELVANE_FORMC_DEPENDS} PARENT_SCOPE)
