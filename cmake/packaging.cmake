# The install and the packages made from it.
#
# Linux: the GNUInstallDirs layout (the game in bin/, its images in
# share/shieldfall/data/, the user's README, copyright and changelog in
# share/doc/shieldfall/, a desktop entry, the icon in six sizes, AppStream
# metadata and a manual page); CPack makes a .deb and a .tar.gz of it
# (scripts/package), the tarball with a README, the licence and the
# third-party notices at its top.
# Windows: the folder of the zip, shieldfall.exe (with its icon, version
# information and manifest) with data/, README.txt, LICENSE.txt and
# THIRD-PARTY-NOTICES.txt beside it, in Windows line ends; CPack makes the zip.
#
# Every package is reproducible: its time stamps are SOURCE_DATE_EPOCH (the
# last commit's time unless the environment says otherwise) and its
# archives are sorted by name (cmake/sorted_archives.cmake); what only one
# kind of package holds is added by cmake/package_extras.cmake.

set(game_images debug.png background.png ships.png bullets.png font-8x8.png)
list(TRANSFORM game_images PREPEND ${CMAKE_SOURCE_DIR}/data/)

set(CPACK_PACKAGE_VENDOR "shieldfall developers")
set(CPACK_PACKAGE_CONTACT "shieldfall developers <developers@shieldfall.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small real-time 2D space shooter")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licence_copyright REGEX "^Copyright" LIMIT_COUNT 1)

include(cmake/notices.cmake)

# A licence text as a field of Debian's copyright file: each line indented
# by a space, each empty line a lone dot.
function(as_copyright_field out text)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

function(xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The time stamp of every file in the packages: the environment's
# SOURCE_DATE_EPOCH when cpack runs, else the time of the last commit when
# CMake configured the build, else (a source tree without its history) the
# date of the changelog's newest entry.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
                OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE git_status ERROR_QUIET)
if(NOT git_status EQUAL 0)
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE ".*>  " "" changelog_date "${signature}")
  execute_process(COMMAND date -d "${changelog_date}" +%s
                  OUTPUT_VARIABLE last_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY CONTENT
"# Read by cpack before each package (CPACK_PROJECT_CONFIG_FILE).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} \"@last_commit_time@\")
endif()
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/sorted_archives.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_extras.cmake)

if(WIN32)
  # Unpacked anywhere: the images are the data/ beside the executable, and
  # there is no installed folder to look in.
  set_property(SOURCE src/platform/data_folder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    SHIELDFALL_DATA_DIR_FROM_EXECUTABLE="" SHIELDFALL_INSTALLED_DATA_DIR="")

  # The executable's resources: the icon set (named as GLFW names a window
  # class's icon), the version information shown in its properties, and the
  # manifest: per-monitor DPI awareness, UTF-8 as the process's code page (so
  # that the command line's file names keep every letter) and the Windows
  # versions it was made for.
  enable_language(RC)
  set(windows_icon ${CMAKE_SOURCE_DIR}/packaging/icons/shieldfall.ico)
  set(windows_manifest ${CMAKE_BINARY_DIR}/packaging/shieldfall.exe.manifest)
  configure_file(packaging/windows/shieldfall.exe.manifest.in ${windows_manifest} @ONLY)
  configure_file(packaging/windows/shieldfall.rc.in ${CMAKE_BINARY_DIR}/packaging/shieldfall.rc @ONLY)
  target_sources(shieldfall PRIVATE ${CMAKE_BINARY_DIR}/packaging/shieldfall.rc)
  set_source_files_properties(${CMAKE_BINARY_DIR}/packaging/shieldfall.rc PROPERTIES
                              OBJECT_DEPENDS "${windows_icon};${windows_manifest}")

  # The zip's text files, in Windows line ends.
  set(windows_text_files "")
  write_notices(${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.lf ${windows_notices})
  foreach(pair IN ITEMS "packaging/README-windows.txt|README.txt" "LICENSE|LICENSE.txt"
                        "${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.lf|THIRD-PARTY-NOTICES.txt")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    file(READ ${source} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_BINARY_DIR}/packaging/${name} "${text}")
    list(APPEND windows_text_files ${CMAKE_BINARY_DIR}/packaging/${name})
  endforeach()

  install(TARGETS shieldfall RUNTIME DESTINATION .)
  install(FILES ${OPENAL_DLL} DESTINATION .)
  install(FILES ${game_images} DESTINATION data)
  install(FILES ${windows_text_files} DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME shieldfall-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
else()
  include(GNUInstallDirs)
  set(data_install_dir ${CMAKE_INSTALL_DATADIR}/shieldfall/data)
  # Reverse-DNS, after the domain of the developers' address.
  set(metainfo_id example.shieldfall.shieldfall)

  # The game looks for the installed images relative to its own executable
  # first, so an install under another prefix (cmake --install --prefix, a
  # package unpacked anywhere) finds its own, then in the folder of the
  # prefix it was built for.
  file(RELATIVE_PATH data_from_executable ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_DATADIR}/shieldfall/data)
  set_property(SOURCE src/platform/data_folder.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    SHIELDFALL_DATA_DIR_FROM_EXECUTABLE="${data_from_executable}"
    SHIELDFALL_INSTALLED_DATA_DIR="${CMAKE_INSTALL_FULL_DATADIR}/shieldfall/data")

  # Debian's copyright file: the game's licence and a paragraph for each
  # library built into the executable, in the machine-readable form.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence_text)
  string(STRIP "${licence_text}" licence_text)
  as_copyright_field(licence_text "${licence_text}")
  set(built_in_paragraphs "")
  foreach(notice IN LISTS linux_notices)
    file(READ ${CMAKE_SOURCE_DIR}/packaging/notices/${notice}.txt notice_text)
    foreach(field Files Copyright License Comment)
      notice_field(${field} "${notice_text}" ${field})
    endforeach()
    notice_licence(licence "${notice_text}")
    as_copyright_field(licence "${licence}")
    string(APPEND built_in_paragraphs "\nFiles: ${Files}\nCopyright: ${Copyright}\n"
                                      "License: ${License}\n${licence}\nComment: ${Comment}\n")
  endforeach()
  configure_file(packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
  write_notices(${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt ${linux_notices})

  # AppStream's metadata, its releases taken from the changelog: each entry's
  # version, date and items.
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_lines)
  set(metainfo_releases "")
  set(items "")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^shieldfall \\(([^)]+)\\)")
      set(release_version ${CMAKE_MATCH_1})
      set(items "")
    elseif(line MATCHES "^  \\* (.*)")
      xml_text(text "${CMAKE_MATCH_1}")
      string(APPEND items "</li>\n          <li>${text}")
    elseif(line MATCHES "^    (.*)")
      xml_text(text "${CMAKE_MATCH_1}")
      string(APPEND items " ${text}")
    elseif(line MATCHES "^ -- .*, ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      list(FIND months ${CMAKE_MATCH_2} month)
      math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
      set(day ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_3})
      string(LENGTH "${month}" digits)
      if(digits EQUAL 1)
        set(month 0${month})
      endif()
      string(LENGTH "${day}" digits)
      if(digits EQUAL 1)
        set(day 0${day})
      endif()
      string(REGEX REPLACE "^</li>\n *" "" items "${items}")
      string(APPEND metainfo_releases
        "    <release version=\"${release_version}\" date=\"${year}-${month}-${day}\">\n"
        "      <description>\n        <ul>\n          ${items}</li>\n        </ul>\n      </description>\n"
        "    </release>\n")
    endif()
  endforeach()
  string(STRIP "${metainfo_releases}" metainfo_releases)
  set(metainfo_releases "    ${metainfo_releases}")
  set(metainfo_file ${CMAKE_BINARY_DIR}/packaging/${metainfo_id}.metainfo.xml)
  configure_file(packaging/shieldfall.metainfo.xml.in ${metainfo_file} @ONLY)

  # Compressed without a name or a time stamp, so every build writes the same bytes.
  set(compressed_files "")
  foreach(file changelog shieldfall.6 README)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${file} > ${compressed}
                       DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${file} VERBATIM)
    list(APPEND compressed_files ${compressed})
  endforeach()
  add_custom_target(packaging_files ALL DEPENDS ${compressed_files})

  install(TARGETS shieldfall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debian's strip also drops the compiler's notes in .comment, which tell
  # the player nothing.
  if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/shieldfall\"
                  COMMAND_ERROR_IS_FATAL ANY)")
  endif()
  install(FILES ${game_images} DESTINATION ${data_install_dir})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.gz ${CMAKE_BINARY_DIR}/packaging/copyright
                ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/shieldfall.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES packaging/shieldfall.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${metainfo_file} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(size IN LISTS window_icon_sizes)
    install(FILES packaging/icons/shieldfall-${size}.png RENAME shieldfall.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The tarball's top (package_extras.cmake): what its README speaks of.
  set(CPACK_SHIELDFALL_TARBALL_TOP ${CMAKE_SOURCE_DIR}/packaging/README ${CMAKE_SOURCE_DIR}/LICENSE
                                   ${CMAKE_BINARY_DIR}/packaging/THIRD-PARTY-NOTICES.txt)

  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME shieldfall-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the executable really links, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # OpenAL Soft (libopenal1) reaches the sound through these, which it only
  # recommends itself: so does the game, whose sound would be silent without.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpulse0, libasound2")
  # The source packages of the libraries built in. CPack has no field of
  # that name: it follows the Source field, on a line of its own.
  find_program(DPKG_QUERY dpkg-query)
  if(DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version}), "
                            libstb-dev libxxhash-dev
                    OUTPUT_VARIABLE static_built_using RESULT_VARIABLE dpkg_status)
    string(REGEX REPLACE ", $" "" static_built_using "${static_built_using}")
    if(dpkg_status EQUAL 0)
      set(CPACK_DEBIAN_PACKAGE_SOURCE "shieldfall\nStatic-Built-Using: ${static_built_using}")
    endif()
  endif()
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"You steer a ship through a field of 24 slowly turning enemy ships and shoot
them. Shields absorb hits and regenerate after a pause, hulls break, and
wrecks burst into tumbling debris that fades out, over an endless four-layer
parallax star field. Arrow keys steer, X fires, Escape quits; a gamepad works
too.")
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
