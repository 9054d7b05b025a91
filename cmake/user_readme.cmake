# Writes OUTPUT: the parts of README.md for the program's users, everything before the
# "## Layout" section (the rest is for developers). Run with cmake -P.
file(READ "${INPUT}" readme)
string(FIND "${readme}" "\n## Layout" developer_parts)
if(developer_parts LESS 0)
  message(FATAL_ERROR "${INPUT} has no Layout section")
endif()
string(SUBSTRING "${readme}" 0 ${developer_parts} user_parts)
file(WRITE "${OUTPUT}" "${user_parts}\n")
