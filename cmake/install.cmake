# Installing: the three programs, their man pages, desktop entries for the window with the
# package's icon, and the README for users; a Debian package of the same through CPack. Tests
# and benchmarks are not installed.
include(GNUInstallDirs)
# The documents go where the Debian package's name says (the project's name has an underscore).
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/morse-trainers")

# Made here, not by one of the commands below: they run in parallel.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
set(install_files)
foreach(page copydrill.1 grouptrainer.1 senddrill.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/doc/${page}
            -DOUTPUT=${CMAKE_BINARY_DIR}/doc/${page}.gz -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/doc/${page} ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    VERBATIM)
  list(APPEND install_files ${CMAKE_BINARY_DIR}/doc/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/README.md
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/README.md
          -DOUTPUT=${CMAKE_BINARY_DIR}/doc/README.md -P ${CMAKE_SOURCE_DIR}/cmake/user_readme.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/user_readme.cmake
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/packaging/changelog
          -DOUTPUT=${CMAKE_BINARY_DIR}/doc/changelog.gz -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
  VERBATIM)
list(APPEND install_files ${CMAKE_BINARY_DIR}/doc/README.md ${CMAKE_BINARY_DIR}/doc/changelog.gz)
# The icon: the SVG for every size, and the sizes the icon theme asks for at least as PNG.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/icons)
set(icon_svg ${CMAKE_SOURCE_DIR}/desktop/morse-trainers.svg)
set(icon_sizes 16 32 48)
foreach(size ${icon_sizes})
  set(png ${CMAKE_BINARY_DIR}/icons/morse-trainers-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    VERBATIM)
  list(APPEND install_files ${png})
endforeach()
add_custom_target(install_documents ALL DEPENDS ${install_files})

install(TARGETS copydrill grouptrainer senddrill RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window and SDL's sound, which the programs load from lib/morse-trainers/ beside their bin/
# (SdlModule::location) when a run uses them.
install(TARGETS morse_trainers_sdl LIBRARY DESTINATION lib/morse-trainers)
install(FILES ${CMAKE_BINARY_DIR}/doc/copydrill.1.gz ${CMAKE_BINARY_DIR}/doc/grouptrainer.1.gz
              ${CMAKE_BINARY_DIR}/doc/senddrill.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/copydrill.desktop
              ${CMAKE_SOURCE_DIR}/desktop/grouptrainer.desktop
              ${CMAKE_SOURCE_DIR}/desktop/senddrill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${icon_sizes})
  install(FILES ${CMAKE_BINARY_DIR}/icons/morse-trainers-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME morse-trainers.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/doc/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morse-trainers)
set(CPACK_PACKAGE_VERSION 0.1.0)
set(CPACK_PACKAGE_CONTACT "Morse trainers maintainers <maintainers@morse-trainers.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morse-code copying drill, group trainer and sending drill")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two Morse-code trainers written for the PC with a built-in speaker and run
here faithfully, with exact timing and band-limited sound: copydrill sends
random characters one at a time for you to type, with a reaction factor and
a rating; grouptrainer teaches 40 characters in eight groups of five, with a
learn mode and a practice mode with Farnsworth spacing. A third, senddrill,
teaches sending: it sounds and reads your own keying on a straight key or
iambic paddles and shows how well each element was timed.

All run on the terminal, headless on a simulated machine from a key script,
or in a window of their own that shows the PC's screen pixel for pixel.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by the first sixel frame, so dpkg-shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsixel1 (>= 1.10)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
