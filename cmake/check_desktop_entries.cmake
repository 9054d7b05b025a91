# Fails when desktop-file-validate finds an error (hints are fine); exits 77 (skipped)
# without it.   cmake -DENTRIES="a.desktop;b.desktop" -P check_desktop_entries.cmake
find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message("desktop-file-validate is not installed (scripts/deps)")
  cmake_language(EXIT 77)
endif()
execute_process(COMMAND ${VALIDATE} ${ENTRIES} RESULT_VARIABLE status OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT status EQUAL 0 OR report MATCHES "error:")
  message(FATAL_ERROR "${report}")
endif()
message("desktop entries valid: ${ENTRIES}")
