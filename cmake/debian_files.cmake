# The files of debian/ that other files of the tree make: debian/copyright
# from packaging/copyright.in, LICENSE and the notices of the code built into
# the Linux game (cmake/notices.cmake), and debian/changelog, a copy of
# packaging/changelog. Written or checked from the source folder:
#   cmake -P cmake/debian_files.cmake             writes them
#   cmake -DCHECK=ON -P cmake/debian_files.cmake  fails where they differ
# (the test debian_files_current), so that they never disagree.

cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/notices.cmake)

# A text as the value of a field of Debian's copyright file: each line
# indented by a space, each empty line a lone dot.
function(as_copyright_field out text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

file(READ ${source_dir}/LICENSE licence_text)
string(STRIP "${licence_text}" licence_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" ignored "${licence_text}")
set(copyright_holders "${CMAKE_MATCH_1}")
as_copyright_field(licence_text "${licence_text}")
# Each library: its name and what it does in the game, its copyright, its
# licence's name and text, in the header's Comment field.
set(built_in_notices "")
foreach(notice IN LISTS linux_notices)
  file(READ ${source_dir}/packaging/notices/${notice}.txt notice_text)
  foreach(field Name Copyright License Comment)
    notice_field(${field} "${notice_text}" ${field})
  endforeach()
  notice_licence(licence "${notice_text}")
  list(APPEND built_in_notices "${Name}: ${Comment}\n\nCopyright ${Copyright}\nLicence: ${License}\n\n${licence}")
endforeach()
list(JOIN built_in_notices "\n\n" built_in_notices)
as_copyright_field(built_in_notices "${built_in_notices}")
file(READ ${source_dir}/packaging/copyright.in template)
string(CONFIGURE "${template}" copyright_made @ONLY)
file(READ ${source_dir}/packaging/changelog changelog_made)

foreach(file copyright changelog)
  set(target ${source_dir}/debian/${file})
  if(NOT CHECK)
    file(WRITE ${target} "${${file}_made}")
    continue()
  endif()
  file(READ ${target} committed)
  if(NOT committed STREQUAL "${${file}_made}")
    message(SEND_ERROR "debian/${file} is not what cmake/debian_files.cmake makes of the files it comes "
                       "from: run cmake -P cmake/debian_files.cmake")
  endif()
endforeach()
