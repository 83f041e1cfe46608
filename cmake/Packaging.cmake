# Installing Prismoth as a desktop program, and its Debian package (cpack -G DEB).
include(GNUInstallDirs)

install(TARGETS prismoth RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/prismoth.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 48 128 256)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/icons/prismoth-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME prismoth.png)
endforeach()
configure_file("${PROJECT_SOURCE_DIR}/packaging/prismoth.6.in" "${PROJECT_BINARY_DIR}/prismoth.6" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/prismoth.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

set(CPACK_PACKAGE_NAME prismoth)
set(CPACK_PACKAGE_VENDOR "Prismoth")
set(CPACK_PACKAGE_CONTACT "Prismoth developers <prismoth@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop kaleidoscope that makes its own music")
set(CPACK_PACKAGE_DESCRIPTION "Sixty round buttons drift and spin inside one wedge of a kaleidoscope,
repeated, mirrored and folded into itself, while drone strings, a sitar and
a tabla play live music that turns, swells and tints the picture.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL opens the GL driver at run time, so shlibdeps cannot see it; the face is Comic Neue.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
