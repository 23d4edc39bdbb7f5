# Builds for the browser and for node with Debian's emscripten: its own
# toolchain file, and the libraries built with it (zlib) from CMAKE_PREFIX_PATH.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Headers and libraries come only from emscripten's system root and from the
# builds named in CMAKE_PREFIX_PATH, never from the Linux host.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
