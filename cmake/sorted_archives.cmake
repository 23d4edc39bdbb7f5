# Run by cpack after it has made each package (CPACK_POST_BUILD_SCRIPTS):
# writes the .tar.gz and the .zip again with their entries sorted by name,
# the same owner on every entry, the same modes whatever the umask (what
# anyone may read, only the owner write) and SOURCE_DATE_EPOCH as every time,
# the zip's DOS times (local times) in UTC, so that the same files make the
# same bytes on any machine, whatever order its file system lists them in.

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    set(format tar)
  elseif(package MATCHES "\\.zip$")
    set(format zip)
  else()
    continue()
  endif()
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/sorted)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${work}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB top RELATIVE ${work} ${work}/*)
  list(LENGTH top folders)
  if(NOT folders EQUAL 1)
    message(FATAL_ERROR "${package} holds ${folders} entries at its top, not one folder")
  endif()
  execute_process(COMMAND chmod -R u+rw,go=rX ${work} COMMAND_ERROR_IS_FATAL ANY)
  if(format STREQUAL tar)
    set(mtime "")
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
      set(mtime --mtime=@$ENV{SOURCE_DATE_EPOCH})
    endif()
    # GNU tar, for its sorting (in bytes, whatever the locale) and its owner options.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C tar --sort=name ${mtime} --owner=0 --group=0 --numeric-owner --format=gnu
                            "--use-compress-program=gzip -9 -n" -cf ${package} ${top}
                    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  else()
    # The zip takes no owner; CMake's archive writer takes SOURCE_DATE_EPOCH
    # for every time it records. Folders come with their files.
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${work} ${work}/*)
    list(SORT files)
    file(REMOVE ${package})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0 ${CMAKE_COMMAND} -E tar cf ${package} --format=zip -- ${files}
                    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${work})
endforeach()
