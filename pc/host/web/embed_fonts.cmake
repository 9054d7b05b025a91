# Writes OUTPUT, a C++ source holding the uncompressed bytes of each console font file in
# FILES (names in DIRECTORY, separated by commas) for embedded_fonts.cpp. Run with cmake -P.
string(REPLACE "," ";" files "${FILES}")
set(entries "")
set(arrays "")
set(index 0)
foreach(name IN LISTS files)
  execute_process(COMMAND gzip -dc "${DIRECTORY}/${name}" OUTPUT_FILE "${OUTPUT}.${index}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read ${DIRECTORY}/${name}")
  endif()
  file(READ "${OUTPUT}.${index}" hex HEX)
  file(REMOVE "${OUTPUT}.${index}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const std::uint8_t kFont${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", kFont${index}, sizeof kFont${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}"
  "// Made by pc/host/web/embed_fonts.cmake from ${DIRECTORY}.\n"
  "#include \"pc/host/web/embedded_font_files.h\"\n"
  "namespace pc::host::web {\n"
  "namespace {\n"
  "${arrays}"
  "}  // namespace\n"
  "const EmbeddedFontFile kEmbeddedFontFiles[] = {\n${entries}};\n"
  "const std::size_t kEmbeddedFontFileCount = ${index};\n"
  "}  // namespace pc::host::web\n")
