# Installs the build tree BUILD into a scratch prefix and compares what lands there with the
# expected list: the programs and their SDL module, man pages, desktop entries with their icon
# and user documents, nothing else (no tests, no benchmarks); an installed program finds its
# module. The README is the users' own: the installed programs'
# names, nothing of the checkout; each desktop entry's icon is installed, every PNG of it at its
# directory's size.   cmake -DBUILD=<tree> -DSCRATCH=<dir> -P check_install.cmake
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
  bin/senddrill
  lib/morse-trainers/morse-trainers-sdl.so
  share/applications/copydrill.desktop
  share/applications/grouptrainer.desktop
  share/applications/senddrill.desktop
  share/doc/morse-trainers/README.md
  share/doc/morse-trainers/changelog.gz
  share/doc/morse-trainers/copyright
  share/icons/hicolor/16x16/apps/morse-trainers.png
  share/icons/hicolor/32x32/apps/morse-trainers.png
  share/icons/hicolor/48x48/apps/morse-trainers.png
  share/icons/hicolor/scalable/apps/morse-trainers.svg
  share/man/man1/copydrill.1.gz
  share/man/man1/grouptrainer.1.gz
  share/man/man1/senddrill.1.gz)
set(problems "")
if(NOT installed STREQUAL expected)
  string(APPEND problems "installed:\n  ${installed}\nexpected:\n  ${expected}\n")
endif()

# Past the module's loading, to the window system (one that does not answer).
foreach(program copydrill grouptrainer)
  execute_process(COMMAND env -u WAYLAND_DISPLAY DISPLAY=:987 SDL_AUDIODRIVER=dummy
                          "${SCRATCH}/usr/bin/${program}" --window --no-history
                  OUTPUT_QUIET ERROR_VARIABLE said TIMEOUT 20)
  string(FIND "${said}" "cannot open a window on DISPLAY=:987" at)
  if(at LESS 0)
    string(APPEND problems "the installed ${program} --window says: ${said}\n")
  endif()
endforeach()

file(READ "${SCRATCH}/usr/share/doc/morse-trainers/README.md" readme)
foreach(checkout_only "scripts/" "build/" "## Layout" "## Installing" "## In a browser")
  string(FIND "${readme}" "${checkout_only}" at)
  if(NOT at LESS 0)
    string(APPEND problems "the installed README tells of the checkout: ${checkout_only}\n")
  endif()
endforeach()
foreach(for_users "# Morse trainers\n" "\n## The copying drill\n" "\n## Running headless\n"
        "\ncopydrill --clock 12:00:30.00 " "\ngrouptrainer \\\n" "\n## Licence\n")
  string(FIND "${readme}" "${for_users}" at)
  if(at LESS 0)
    string(APPEND problems "the installed README lacks: ${for_users}\n")
  endif()
endforeach()

foreach(entry copydrill grouptrainer senddrill)
  file(STRINGS "${SCRATCH}/usr/share/applications/${entry}.desktop" icon REGEX "^Icon=")
  string(REPLACE "Icon=" "" icon "${icon}")
  file(GLOB found "${SCRATCH}/usr/share/icons/hicolor/*/apps/${icon}.png"
       "${SCRATCH}/usr/share/icons/hicolor/scalable/apps/${icon}.svg")
  if(icon STREQUAL "" OR NOT found)
    string(APPEND problems "${entry}.desktop: no installed icon \"${icon}\"\n")
  endif()
endforeach()
file(GLOB pngs "${SCRATCH}/usr/share/icons/hicolor/*/apps/*.png")
foreach(png ${pngs})
  # The PNG's IHDR: width and height, 4 bytes each, from byte 16.
  file(READ "${png}" size OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${size}" 0 8 width)
  string(SUBSTRING "${size}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT png MATCHES "/${width}x${height}/apps/")
    string(APPEND problems "${png} is ${width} x ${height}\n")
  endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH}")
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${problems}")
endif()
message("installs the programs, their icon and their documents only")
