# The libraries Prismoth links, all from Debian packages (see the dev script).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# Songs are read through libsndfile; recordings of the music are written by libFLAC, whose
# frames they cut back to when a disk fills up.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET GLOBAL flac)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
# Screen-saver mode reads the foreign window's state through Xlib.
find_package(X11 REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)

# STK ships no pkg-config file; its headers want the platform named before inclusion.
find_path(STK_INCLUDE_DIR stk/Stk.h REQUIRED)
find_library(STK_LIBRARY NAMES stk REQUIRED)
add_library(stk::stk INTERFACE IMPORTED)
set_target_properties(stk::stk PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${STK_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "__OS_LINUX__"
  INTERFACE_LINK_LIBRARIES "${STK_LIBRARY}")
