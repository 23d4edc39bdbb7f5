# Run by cpack after it has made each package (CPACK_POST_BUILD_SCRIPTS):
# writes the .tar.gz and the .zip again with their entries sorted by name,
# the same owner on every entry (the zip none), the same modes whatever the
# umask (what anyone may read, only the owner write) and SOURCE_DATE_EPOCH as
# every time, so that the same files make the same bytes on any machine,
# whatever order its file system lists them in (the zip by
# cmake/reproducible_zip.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.cmake)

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
  if(format STREQUAL tar)
    execute_process(COMMAND chmod -R u+rw,go=rX ${work} COMMAND_ERROR_IS_FATAL ANY)
    # GNU tar, for its sorting (in bytes, whatever the locale) and its owner options.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C tar --sort=name --mtime=@$ENV{SOURCE_DATE_EPOCH}
                            --owner=0 --group=0 --numeric-owner --format=gnu
                            "--use-compress-program=gzip -9 -n" -cf ${package} ${top}
                    WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)
  else()
    write_reproducible_zip(${work} ${package} $ENV{SOURCE_DATE_EPOCH})
  endif()
  file(REMOVE_RECURSE ${work})
endforeach()
