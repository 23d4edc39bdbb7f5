# Run by cpack once it has installed a package's files into its staging folder
# (CPACK_PRE_BUILD_SCRIPTS): adds what only one kind of package holds:
# the tarball, unpacked anywhere, holds a README, the licence and the
# third-party notices at its top (CPACK_SHIELDFALL_TARBALL_TOP).

# A file of the package, with the modes every build gives it whatever the umask.
function(add_package_file path content)
  get_filename_component(folder ${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${path} "${content}")
  file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(CPACK_GENERATOR STREQUAL "TGZ")
  foreach(file IN LISTS CPACK_SHIELDFALL_TARBALL_TOP)
    get_filename_component(name ${file} NAME)
    file(READ ${file} content)
    add_package_file(${CPACK_TEMPORARY_DIRECTORY}/${name} "${content}")
  endforeach()
endif()
