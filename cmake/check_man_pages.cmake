# Fails when a man page gives groff any warning; exits 77 (skipped) without groff.
#   cmake -DPAGES="a.1;b.1" -P check_man_pages.cmake
find_program(GROFF groff)
if(NOT GROFF)
  message("groff is not installed (scripts/deps)")
  cmake_language(EXIT 77)
endif()
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -ww -man -Tutf8 -z ${page}
                  RESULT_VARIABLE status ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: ${warnings}")
  endif()
endforeach()
message("man pages render clean: ${PAGES}")
