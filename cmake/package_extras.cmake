# Run by cpack once it has installed a package's files into its staging folder
# (CPACK_PRE_BUILD_SCRIPTS): adds what only one kind of package holds.
# - The tarball, unpacked anywhere: a README, the licence and the third-party
#   notices at its top (CPACK_SHIELDFALL_TARBALL_TOP).
# - The .deb: lintian's override for its Static-Built-Using field, which dpkg
#   knows and Debian 12's lintian does not yet.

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
elseif(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SOURCE MATCHES "Static-Built-Using")
  set(overrides ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
  add_package_file(${overrides}/${CPACK_PACKAGE_NAME}
    "# The source packages of the libraries built into the game (dpkg-deb(1)).\n${CPACK_PACKAGE_NAME}: unknown-field Static-Built-Using\n")
  file(CHMOD ${overrides} ${overrides}/.. DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
