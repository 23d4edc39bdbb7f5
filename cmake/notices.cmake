# The third-party notices: what each build carries of others' code, and its THIRD-PARTY-NOTICES.txt.
#
# Written for the desktop's packages by cmake/packaging.cmake and for the
# page's site by cmake/web.cmake.

# The third-party code each build carries, one file each in
# packaging/notices/: fields (Name, Copyright, License, Comment, and Files
# for Debian's copyright file), a blank line, then the licence text. The
# Linux game takes GLFW, zlib, OpenAL Soft and the C and C++ libraries from
# the system's shared libraries; the Windows executable carries them (OpenAL
# Soft as the DLL beside it), and the page emscripten's runtime and system
# libraries, its OpenAL among them.
set(linux_notices xxhash stb_image)
set(windows_notices xxhash stb_image glfw zlib openal-soft winpthreads mingw-w64 gcc-runtime)
set(web_notices xxhash stb_image zlib emscripten musl llvm-runtimes)

# notice_field(OUT TEXT FIELD): the value of one field of a notice file.
function(notice_field out text field)
  string(REGEX MATCH "(^|\n)${field}: ([^\n]*)" match "${text}")
  set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# notice_licence(OUT TEXT): the licence text after the fields.
function(notice_licence out text)
  string(FIND "${text}" "\n\n" end_of_fields)
  math(EXPR start "${end_of_fields} + 2")
  string(SUBSTRING "${text}" ${start} -1 licence)
  string(STRIP "${licence}" licence)
  set(${out} "${licence}" PARENT_SCOPE)
endfunction()

# THIRD-PARTY-NOTICES.txt for the notices named: each library, what it does
# in the game, its copyright and its licence text.
function(write_notices out)
  set(text "shieldfall is under the MIT licence (LICENSE). The game as built carries code\n")
  string(APPEND text "of the projects below, each under its own licence, which asks that this\n")
  string(APPEND text "notice go with it.\n")
  foreach(notice IN LISTS ARGN)
    set(notice_file ${CMAKE_SOURCE_DIR}/packaging/notices/${notice}.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notice_file})
    file(READ ${notice_file} notice_text)
    # A notice of a library built from a Debian source package names the
    # version the build took (@source_version@): notice_source_version_NOTICE.
    if(notice_text MATCHES "@source_version@")
      if(NOT notice_source_version_${notice})
        message(FATAL_ERROR "the build does not know the source version that ${notice_file} names")
      endif()
      string(REPLACE "@source_version@" "${notice_source_version_${notice}}" notice_text "${notice_text}")
    endif()
    notice_field(name "${notice_text}" Name)
    notice_field(copyright "${notice_text}" Copyright)
    notice_field(licence_name "${notice_text}" License)
    notice_field(comment "${notice_text}" Comment)
    notice_licence(licence "${notice_text}")
    string(LENGTH "${name}" name_length)
    string(REPEAT "-" ${name_length} underline)
    string(APPEND text "\n\n${name}\n${underline}\n\n${comment}\n\n"
                       "Copyright ${copyright}\nLicence: ${licence_name}\n\n${licence}\n")
  endforeach()
  file(WRITE ${out} "${text}")
endfunction()
