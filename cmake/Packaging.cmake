# Installing Prismoth as a desktop program and screen saver, and its Debian package
# (cpack -G DEB).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(PACKAGING_OUT "${PROJECT_BINARY_DIR}/packaging")

install(TARGETS prismoth RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PACKAGING_DIR}/prismoth.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 48 128 256)
  install(FILES "${PACKAGING_DIR}/icons/prismoth-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME prismoth.png)
endforeach()

# Software centres find the program by its metainfo.
configure_file("${PACKAGING_DIR}/io.github.prismoth.Prismoth.metainfo.xml.in"
               "${PACKAGING_OUT}/io.github.prismoth.Prismoth.metainfo.xml" @ONLY)
install(FILES "${PACKAGING_OUT}/io.github.prismoth.Prismoth.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The screen-saver daemon's dialog reads the settings file; the daemon looks for its
# programs in its own folder first.
install(FILES "${PACKAGING_DIR}/xscreensaver/prismoth.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/xscreensaver/config")
file(RELATIVE_PATH PROGRAM_FROM_HACKDIR "/prefix/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver"
     "/prefix/${CMAKE_INSTALL_BINDIR}/prismoth")
file(MAKE_DIRECTORY "${PACKAGING_OUT}/hackdir")
file(CREATE_LINK "${PROGRAM_FROM_HACKDIR}" "${PACKAGING_OUT}/hackdir/prismoth" SYMBOLIC)
install(FILES "${PACKAGING_OUT}/hackdir/prismoth"
        DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver")

# Bash completes the options from the folder where bash-completion looks them up.
install(FILES "${PACKAGING_DIR}/bash-completion/prismoth"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")

# The manual page and the changelog are installed compressed, without a time stamp, as
# Debian's policy wants them.
configure_file("${PACKAGING_DIR}/prismoth.6.in" "${PACKAGING_OUT}/gz/prismoth.6" @ONLY)
configure_file("${PACKAGING_DIR}/changelog" "${PACKAGING_OUT}/gz/changelog" COPYONLY)
set(COMPRESSED_FILES)
foreach(name prismoth.6 changelog)
  set(plain "${PACKAGING_OUT}/gz/${name}")
  add_custom_command(OUTPUT "${plain}.gz"
                     COMMAND gzip -9nkf "${plain}"
                     DEPENDS "${plain}"
                     COMMENT "Compressing ${name}")
  list(APPEND COMPRESSED_FILES "${plain}.gz")
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_FILES})
install(FILES "${PACKAGING_OUT}/gz/prismoth.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PACKAGING_OUT}/gz/changelog.gz" "${PACKAGING_DIR}/copyright"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_PACKAGE_NAME prismoth)
set(CPACK_PACKAGE_VENDOR "Prismoth")
set(CPACK_PACKAGE_CONTACT
    "Prismoth developers <maintainers@users.noreply.c-seed-4713945e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop kaleidoscope that makes its own music")
set(CPACK_PACKAGE_DESCRIPTION "Sixty round buttons drift and spin inside one wedge of a kaleidoscope,
repeated, mirrored and folded into itself, while drone strings, a sitar and
a tabla play live music that turns, swells and tints the picture. It also
draws as a screen saver for XScreenSaver.")
# A picture to watch, not a game to play.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens the GL driver at run time, so shlibdeps cannot see it; the face is Comic Neue.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
# The plugin draws a window's title bar where a Wayland compositor draws none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-comic-neue, pulseaudio | pipewire-pulse, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
