# Writes OUTPUT: README.md for a user of the installed programs. The developers' parts go (the
# "## Layout" section and all after it, the commands that start a checkout, the browser pages
# and installing from the source), the checkout's paths of the programs become their installed
# names, and a line tells how to start them. Run with cmake -P.
file(READ "${INPUT}" readme)

# Cuts from `begin` up to (not including) `end`, or to the end with end "": both must be there.
function(cut begin end)
  string(FIND "${readme}" "${begin}" from)
  if(from LESS 0)
    message(FATAL_ERROR "${INPUT} has no \"${begin}\"")
  endif()
  string(SUBSTRING "${readme}" 0 ${from} before)
  string(LENGTH "${begin}" length)
  math(EXPR from "${from} + ${length}")
  string(SUBSTRING "${readme}" ${from} -1 rest)
  set(after "")
  if(NOT end STREQUAL "")
    string(FIND "${rest}" "${end}" to)
    if(to LESS 0)
      message(FATAL_ERROR "${INPUT} has no \"${end}\" after \"${begin}\"")
    endif()
    string(SUBSTRING "${rest}" ${to} -1 after)
  endif()
  set(readme "${before}${after}" PARENT_SCOPE)
endfunction()

cut("\n## Layout" "")
cut("\n## In a browser" "\n## ")
cut("\n## Installing" "\n## ")
cut("On a fresh Debian" "\n## ")
string(FIND "${readme}" "\n## " first_section)
string(SUBSTRING "${readme}" 0 ${first_section} introduction)
string(SUBSTRING "${readme}" ${first_section} -1 sections)
set(readme "${introduction}Installed, they are `copydrill`, `grouptrainer` and `senddrill`: each \
takes the terminal, or with\n`--window` a window of its own (the desktop's Copy Drill, Group \
Trainer and Send Drill start them so);\n`--help` and the man pages `copydrill(1)`, \
`grouptrainer(1)` and `senddrill(1)` tell every option.\n${sections}")
foreach(program copydrill grouptrainer senddrill)
  string(REPLACE "build/release/${program}/${program}" "${program}" readme "${readme}")
endforeach()
file(WRITE "${OUTPUT}" "${readme}\n")
