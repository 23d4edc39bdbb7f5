# The libraries the game links directly, as the lists of what it needs name
# them: the shared libraries in the executable's NEEDED entries (objdump -p,
# not ldd's whole tree) are exactly the ones named by their file names
# (libX.so.N) in each of DOCS, the documents that list them. Run by ctest
# with -DOBJDUMP=... -DGAME=... -DSOURCE_DIR=... -DDOCS=<files> and
# -DIGNORED=<a pattern of the libraries a sanitizer build adds, or nothing>.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${GAME} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "NEEDED +[^\n]+" entries "${headers}")
set(needed "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "NEEDED +" "" library "${entry}")
  if(NOT IGNORED OR NOT library MATCHES "${IGNORED}")
    list(APPEND needed ${library})
  endif()
endforeach()
list(SORT needed)
if(NOT needed)
  message(FATAL_ERROR "objdump -p ${GAME} shows no NEEDED entries")
endif()

set(failures "")
foreach(doc IN LISTS DOCS)
  file(READ ${SOURCE_DIR}/${doc} text)
  string(REGEX MATCHALL "lib[A-Za-z0-9_+-]+\\.so\\.[0-9]+" named "${text}")
  list(REMOVE_DUPLICATES named)
  list(SORT named)
  if(NOT named STREQUAL needed)
    string(APPEND failures "${doc} names ${named}; the game links ${needed}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${DOCS} name what the game links: ${needed}")
