# Writes OUTPUT, a C++ source holding the icon INPUT (an SVG) drawn at SIZE x SIZE as RGBA rows,
# pc::host::kWindowIcon of pc/host/window/window_icon.h; its pixels stay beside it in OUTPUT.pam
# for the tests. rsvg-convert draws it, netpbm's pngtopam gives the pixels. Run with cmake -P.
foreach(required INPUT OUTPUT SIZE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_icon.cmake needs -D${required}=...")
  endif()
endforeach()
execute_process(COMMAND rsvg-convert -w ${SIZE} -h ${SIZE} -o "${OUTPUT}.png" "${INPUT}"
                RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND pngtopam -alphapam "${OUTPUT}.png" OUTPUT_FILE "${OUTPUT}.pam"
                  RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot draw ${INPUT} (rsvg-convert and pngtopam: scripts/deps build)")
endif()
file(READ "${OUTPUT}.pam" hex HEX)
string(HEX "P7\nWIDTH ${SIZE}\nHEIGHT ${SIZE}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
       header)
string(LENGTH "${header}" header_digits)
string(SUBSTRING "${hex}" 0 ${header_digits} found)
string(LENGTH "${hex}" digits)
math(EXPR expected_digits "${header_digits} + ${SIZE} * ${SIZE} * 8")
if(NOT found STREQUAL header OR NOT digits EQUAL expected_digits)
  message(FATAL_ERROR "${OUTPUT}.pam is not ${SIZE} x ${SIZE} RGBA")
endif()
string(SUBSTRING "${hex}" ${header_digits} -1 hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Made by pc/host/window/embed_icon.cmake from ${INPUT}.\n"
  "#include \"pc/host/window/window_icon.h\"\n"
  "namespace pc::host {\n"
  "const std::uint8_t kWindowIcon[] = {${bytes}};\n"
  "}  // namespace pc::host\n")
