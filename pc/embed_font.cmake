# Writes OUTPUT, a C++ source holding the bytes of the gzip-compressed font INPUT as
# pc::kEmbeddedFont. Run with cmake -P.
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
  "#include \"pc/embedded_font.h\"\n"
  "namespace pc {\n"
  "const std::uint8_t kEmbeddedFont[] = {${bytes}};\n"
  "const std::size_t kEmbeddedFontSize = ${size};\n"
  "}  // namespace pc\n")
