# Writes OUTPUT, a C++ source holding the bytes of the gzip-compressed font INPUT as
# NAMESPACE::NAME and NAME##Size (NAMESPACE pc by default), declared in HEADER. Run with
# cmake -P.
foreach(required INPUT OUTPUT NAME HEADER)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_font.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED NAMESPACE)
  set(NAMESPACE pc)
endif()
execute_process(COMMAND gzip -dc "${INPUT}" OUTPUT_FILE "${OUTPUT}.psf" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read ${INPUT}")
endif()
file(READ "${OUTPUT}.psf" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
file(WRITE "${OUTPUT}"
  "// Made by pc/embed_font.cmake from ${INPUT}.\n"
  "#include \"${HEADER}\"\n"
  "namespace ${NAMESPACE} {\n"
  "const std::uint8_t ${NAME}[] = {${bytes}};\n"
  "const std::size_t ${NAME}Size = ${size};\n"
  "}  // namespace ${NAMESPACE}\n")
