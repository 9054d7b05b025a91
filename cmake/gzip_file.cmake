# Writes OUTPUT, INPUT compressed the way Debian wants documentation (gzip -9n: no name, no
# time stamp, so the same input always gives the same bytes). Run with cmake -P.
execute_process(COMMAND gzip -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot compress ${INPUT}")
endif()
