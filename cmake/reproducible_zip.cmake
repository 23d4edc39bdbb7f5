# A zip that holds the same bytes whoever writes it, wherever and whenever:
# the files of a folder sorted by name, with no folder entries, the same
# modes whatever the umask (what anyone may read, only the owner write), the
# same time on every file, and only what a zip must hold (Info-ZIP's zip -X:
# no owner, no extended time stamps), the DOS times, which are local times,
# in UTC. For cmake/sorted_archives.cmake, and for the page's zip
# (scripts/lib/web.sh) as a script:
#   cmake -DFOLDER=<folder> -DZIP=<file> -DTIME=<seconds since 1970> -P cmake/reproducible_zip.cmake

# write_reproducible_zip(FOLDER ZIP TIME): every file under FOLDER, named
# from it, into ZIP (a full path, replaced), each file's time TIME.
function(write_reproducible_zip folder zip time)
  execute_process(COMMAND chmod -R u+rw,go=rX ${folder} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND find ${folder} -exec touch -h -d @${time} {} + COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  list(JOIN files "\n" names)
  get_filename_component(list_file ${zip} DIRECTORY)
  set(list_file ${list_file}/.zip-names)
  file(WRITE ${list_file} "${names}\n")
  file(REMOVE ${zip})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 LC_ALL=C zip -X -D -q -9 ${zip} -@
                  INPUT_FILE ${list_file} WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${list_file})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  write_reproducible_zip(${FOLDER} ${ZIP} ${TIME})
endif()
