# The install and the packages made from it.
#
# Linux: the GNUInstallDirs layout (the game in bin/, its images in
# share/shieldfall/data/, README, copyright and changelog in
# share/doc/shieldfall/, a desktop entry, an icon and a manual page); CPack
# makes a .deb and a .tar.gz of it (scripts/package).
# Windows: the folder of the zip, shieldfall.exe with data/, README.txt and
# LICENSE.txt beside it; CPack makes the zip.

set(game_images debug.png background.png ships.png bullets.png font-8x8.png)
list(TRANSFORM game_images PREPEND ${CMAKE_SOURCE_DIR}/data/)

set(CPACK_PACKAGE_VENDOR "shieldfall developers")
set(CPACK_PACKAGE_CONTACT "shieldfall developers <developers@shieldfall.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time 2D space shooter")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS shieldfall RUNTIME DESTINATION .)
  install(FILES ${game_images} DESTINATION data)
  install(FILES packaging/README-windows.txt DESTINATION . RENAME README.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME shieldfall-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
else()
  include(GNUInstallDirs)
  set(data_install_dir ${CMAKE_INSTALL_DATADIR}/shieldfall/data)

  # The game looks for the installed images relative to its own executable
  # first, so an install under another prefix (cmake --install --prefix, a
  # package unpacked anywhere) finds its own, then in the folder of the
  # prefix it was built for.
  file(RELATIVE_PATH data_from_executable ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/shieldfall/data)
  set_property(SOURCE src/platform/data_folder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    SHIELDFALL_DATA_DIR_FROM_EXECUTABLE="${data_from_executable}"
    SHIELDFALL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/shieldfall/data")

  # Debian's copyright file: the licence in its machine-readable form.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
  string(STRIP "${licence_text}" licence_text)
  string(REGEX REPLACE "\n\n" "\n.\n" licence_text "${licence_text}")
  string(REGEX REPLACE "\n" "\n " licence_text "${licence_text}")
  configure_file(packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)

  # Compressed without a name or a time stamp, so every build writes the same bytes.
  set(compressed_files "")
  foreach(file changelog shieldfall.6)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${file} > ${compressed}
                       DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${file} VERBATIM)
    list(APPEND compressed_files ${compressed})
  endforeach()
  add_custom_target(packaging_files ALL DEPENDS ${compressed_files})

  install(TARGETS shieldfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${game_images} DESTINATION ${data_install_dir})
  install(FILES README.md ${CMAKE_BINARY_DIR}/packaging/copyright
                ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/shieldfall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES packaging/shieldfall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/shieldfall.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME shieldfall-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the executable really links, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"You steer a ship through a field of 24 slowly turning enemy ships and shoot
them. Shields absorb hits and regenerate after a pause, hulls break, and
wrecks burst into tumbling debris that fades out, over an endless four-layer
parallax star field. Arrow keys steer, X fires, Escape quits.")
  set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(SHIELDFALL_TESTS AND DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_valid
             COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/packaging/shieldfall.desktop)
    # desktop-file-validate exits 0 after warnings and hints: any output fails.
    set_tests_properties(desktop_entry_valid PROPERTIES FAIL_REGULAR_EXPRESSION ".")
  endif()
endif()

include(CPack)
