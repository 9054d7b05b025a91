# Installs the build tree BUILD into a scratch prefix and compares what lands there with the
# expected list: the programs, man pages, desktop entries and user documents, nothing else
# (no tests, no benchmarks).   cmake -DBUILD=<tree> -DSCRATCH=<dir> -P check_install.cmake
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${SCRATCH}/usr"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()
file(GLOB_RECURSE installed RELATIVE "${SCRATCH}/usr" "${SCRATCH}/usr/*")
list(SORT installed)
set(expected
  bin/copydrill
  bin/grouptrainer
  share/applications/copydrill.desktop
  share/applications/grouptrainer.desktop
  share/doc/morse-trainers/README.md
  share/doc/morse-trainers/changelog.gz
  share/doc/morse-trainers/copyright
  share/man/man1/copydrill.1.gz
  share/man/man1/grouptrainer.1.gz)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
message("installs the programs and their documents only")
