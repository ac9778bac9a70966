# Installing.
#
# Linux: the programs read their pictures beside their own executable, so the programs
# and the seven pictures go into one folder, PREFIX/lib/dunmarrow, with links to the
# programs in PREFIX/bin; the menu entry, the icon theme's icons, the software centres'
# listing, the manual pages, the bash completions and the copyright file go under
# PREFIX/share:
#
#   cmake --install build                      # /usr/local
#   cmake --install build --prefix ~/.local    # your own, no root needed
#
# The Debian package holds the same under /usr (CPack: `cpack -G DEB` in the build
# folder, or scripts/release.sh). Windows: one folder with the exe and the pictures,
# zipped (CPack ZIP; scripts/build-windows.sh makes the zip and the installer users get).

set(_dunmarrow_programs)
foreach(_program dunmarrow dunmarrow-replay dunmarrow-worldgen)
  if(TARGET ${_program})
    list(APPEND _dunmarrow_programs ${_program})
  endif()
endforeach()
set(_dunmarrow_picture_files)
foreach(_name IN LISTS DUNMARROW_PICTURE_NAMES)
  list(APPEND _dunmarrow_picture_files ${DUNMARROW_PICTURES_DIR}/${_name})
endforeach()

set(CPACK_PACKAGE_NAME dunmarrow)
set(CPACK_PACKAGE_VENDOR "The Dunmarrow developers")
set(CPACK_PACKAGE_CONTACT "The Dunmarrow developers <dunmarrow-developers@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time terrain flight viewer drawn in software")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  install(TARGETS ${_dunmarrow_programs} RUNTIME DESTINATION .)
  install(FILES ${_dunmarrow_picture_files} ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(DUNMARROW_APP_DIR lib/dunmarrow CACHE STRING
    "Folder, under the install prefix, of the programs and the pictures they read")
install(TARGETS ${_dunmarrow_programs} RUNTIME DESTINATION ${DUNMARROW_APP_DIR})
install(FILES ${_dunmarrow_picture_files} DESTINATION ${DUNMARROW_APP_DIR})
# The links in PREFIX/bin are relative, so the installed tree can be moved as a whole.
foreach(_program IN LISTS _dunmarrow_programs)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK \"../${DUNMARROW_APP_DIR}/${_program}\" \"\${_bin}/${_program}\" SYMBOLIC)
    message(STATUS \"Installing: \${_bin}/${_program} -> ../${DUNMARROW_APP_DIR}/${_program}\")")
endforeach()

# The desktop's menu entry and the icon theme's icons.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dunmarrow.desktop DESTINATION share/applications)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/icons/hicolor DESTINATION share/icons)

# A manual page for each program, made from its --help and --version (help2man) with the
# sections in packaging/man/, compressed as Debian wants them.
find_program(DUNMARROW_HELP2MAN help2man)
if(DUNMARROW_HELP2MAN)
  set(_dunmarrow_summary_dunmarrow "real-time terrain flight viewer drawn in software")
  set(_dunmarrow_summary_dunmarrow-replay "fly the terrain viewer without a window and write its frames to files")
  set(_dunmarrow_summary_dunmarrow-worldgen "paint a world of seven pictures for the terrain viewer")
  set(_dunmarrow_pages)
  foreach(_program IN LISTS _dunmarrow_programs)
    set(_page ${CMAKE_BINARY_DIR}/man/${_program}.1)
    add_custom_command(
      OUTPUT ${_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${DUNMARROW_HELP2MAN} --no-info --no-discard-stderr "--name=${_dunmarrow_summary_${_program}}"
              --include=${PROJECT_SOURCE_DIR}/packaging/man/${_program}.h2m --output=${_page} $<TARGET_FILE:${_program}>
      COMMAND gzip -9nf ${_page}
      DEPENDS ${_program} ${PROJECT_SOURCE_DIR}/packaging/man/${_program}.h2m
      COMMENT "Writing the manual page of ${_program}" VERBATIM)
    list(APPEND _dunmarrow_pages ${_page}.gz)
  endforeach()
  add_custom_target(dunmarrow_manual_pages ALL DEPENDS ${_dunmarrow_pages})
  install(FILES ${_dunmarrow_pages} DESTINATION share/man/man1)
else()
  message(STATUS "help2man not found: the programs' manual pages are not made (Debian: help2man)")
endif()

# The copyright file and the changelog, in Debian's forms (the changelog made from
# CHANGELOG.md, whose newest release must be PROJECT_VERSION), compressed as Debian
# wants them.
set(_dunmarrow_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
set(_dunmarrow_changelog_script ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DVERSION=${PROJECT_VERSION})
add_custom_command(
  OUTPUT ${_dunmarrow_changelog}.gz
  COMMAND ${_dunmarrow_changelog_script} -DFORM=debian -DOUT=${_dunmarrow_changelog}
          "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -P ${PROJECT_SOURCE_DIR}/packaging/Changelog.cmake
  COMMAND gzip -9nf ${_dunmarrow_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/Changelog.cmake
  COMMENT "Writing the package's changelog" VERBATIM)

# The software centres' listing (AppStream): the id, the desktop entry it launches, the
# description the package has, and a release for each of CHANGELOG.md's. Its screenshot
# is docs/screenshot.png where the project publishes it.
set(DUNMARROW_APPSTREAM_ID invalid.dunmarrow.dunmarrow)
set(DUNMARROW_SCREENSHOT_URL "https://dunmarrow.invalid/screenshot.png" CACHE STRING
    "Address of docs/screenshot.png for the software centres' listing")
set(_dunmarrow_metainfo ${CMAKE_BINARY_DIR}/packaging/${DUNMARROW_APPSTREAM_ID}.metainfo.xml)
set(_dunmarrow_listing packaging/dunmarrow.metainfo.xml.in packaging/dunmarrow.desktop packaging/description.txt)
list(TRANSFORM _dunmarrow_listing PREPEND ${PROJECT_SOURCE_DIR}/)
add_custom_command(
  OUTPUT ${_dunmarrow_metainfo}
  COMMAND ${_dunmarrow_changelog_script} -DFORM=appstream -DOUT=${_dunmarrow_metainfo}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/dunmarrow.metainfo.xml.in -DID=${DUNMARROW_APPSTREAM_ID}
          -DDESKTOP=${PROJECT_SOURCE_DIR}/packaging/dunmarrow.desktop
          -DDESCRIPTION=${PROJECT_SOURCE_DIR}/packaging/description.txt "-DSCREENSHOT=${DUNMARROW_SCREENSHOT_URL}"
          -P ${PROJECT_SOURCE_DIR}/packaging/Changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/Changelog.cmake ${_dunmarrow_listing}
  COMMENT "Writing the software centres' listing" VERBATIM)
add_custom_target(dunmarrow_package_docs ALL DEPENDS ${_dunmarrow_changelog}.gz ${_dunmarrow_metainfo})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_dunmarrow_changelog}.gz DESTINATION share/doc/dunmarrow)
install(FILES ${_dunmarrow_metainfo} DESTINATION share/metainfo)

# Bash completions, written by dunmarrow-completions from the programs' own parses
# (packaging/completions/completions.cpp), where bash-completion looks for them.
set(_dunmarrow_completions)
if(TARGET dunmarrow_viewer_options AND TARGET dunmarrow_replay_lib AND TARGET dunmarrow_worldgen_lib)
  add_executable(dunmarrow-completions ${PROJECT_SOURCE_DIR}/packaging/completions/completions.cpp)
  target_link_libraries(dunmarrow-completions PRIVATE dunmarrow_viewer_options dunmarrow_replay_lib
                        dunmarrow_worldgen_lib)
  set_target_properties(dunmarrow-completions PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
  set(_dunmarrow_completions_dir ${CMAKE_BINARY_DIR}/packaging/completions)
  foreach(_program dunmarrow dunmarrow-replay dunmarrow-worldgen dunmarrow-terrain)
    list(APPEND _dunmarrow_completions ${_dunmarrow_completions_dir}/${_program})
  endforeach()
  add_custom_command(
    OUTPUT ${_dunmarrow_completions}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dunmarrow_completions_dir}
    COMMAND dunmarrow-completions ${_dunmarrow_completions_dir}
    DEPENDS dunmarrow-completions
    COMMENT "Writing the programs' bash completions" VERBATIM)
  add_custom_target(dunmarrow_completions ALL DEPENDS ${_dunmarrow_completions})
  foreach(_program IN LISTS _dunmarrow_programs)
    install(FILES ${_dunmarrow_completions_dir}/${_program} DESTINATION share/bash-completion/completions)
  endforeach()
else()
  message(STATUS "The bash completions are not made: they need the viewer, the replay tool and the generator")
endif()

# ---- The terrain import, a package of its own ----------------------------------------
# dunmarrow-terrain reads elevation models (.hgt and GeoTIFF with its own code on libtiff,
# ASCII grids and 16-bit PNG through GDAL); it goes into a second Debian
# package, dunmarrow-terrain, so that the viewer's package does not depend on GDAL. Its
# files are the install component "terrain": `cmake --install` puts it beside the other
# programs, the viewer's package leaves it out, and CPackTerrainConfig.cmake in the build
# folder packs it (cpack --config CPackTerrainConfig.cmake; scripts/release.sh does).
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
if(TARGET dunmarrow-terrain)
  install(TARGETS dunmarrow-terrain RUNTIME DESTINATION ${DUNMARROW_APP_DIR} COMPONENT terrain)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    file(CREATE_LINK \"../${DUNMARROW_APP_DIR}/dunmarrow-terrain\" \"\${_bin}/dunmarrow-terrain\" SYMBOLIC)"
    COMPONENT terrain)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_dunmarrow_changelog}.gz
          DESTINATION share/doc/dunmarrow-terrain COMPONENT terrain)
  if(_dunmarrow_completions)
    install(FILES ${_dunmarrow_completions_dir}/dunmarrow-terrain DESTINATION share/bash-completion/completions
            COMPONENT terrain)
  endif()
  if(DUNMARROW_HELP2MAN)
    set(_page ${CMAKE_BINARY_DIR}/man/dunmarrow-terrain.1)
    add_custom_command(
      OUTPUT ${_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${DUNMARROW_HELP2MAN} --no-info --no-discard-stderr
              "--name=make a world for the terrain viewer from an elevation model"
              --include=${PROJECT_SOURCE_DIR}/packaging/man/dunmarrow-terrain.h2m --output=${_page}
              $<TARGET_FILE:dunmarrow-terrain>
      COMMAND gzip -9nf ${_page}
      DEPENDS dunmarrow-terrain ${PROJECT_SOURCE_DIR}/packaging/man/dunmarrow-terrain.h2m
      COMMENT "Writing the manual page of dunmarrow-terrain" VERBATIM)
    add_custom_target(dunmarrow_terrain_manual_page ALL DEPENDS ${_page}.gz)
    install(FILES ${_page}.gz DESTINATION share/man/man1 COMPONENT terrain)
  endif()
  # The package's own settings over the viewer's (read when cpack runs).
  file(WRITE ${CMAKE_BINARY_DIR}/CPackTerrainConfig.cmake "include(\"${CMAKE_BINARY_DIR}/CPackConfig.cmake\")
set(CPACK_PACKAGE_NAME dunmarrow-terrain)
set(CPACK_PACKAGE_FILE_NAME \"dunmarrow-terrain-\${CPACK_PACKAGE_VERSION}-Linux\")
set(CPACK_INSTALL_CMAKE_PROJECTS \"${CMAKE_BINARY_DIR};${PROJECT_NAME};terrain;/\")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"make terrain viewer worlds from real elevation models\")
set(CPACK_DEBIAN_PACKAGE_DEPENDS \"dunmarrow (= \${CPACK_PACKAGE_VERSION})\")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS \"\")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION \"dunmarrow-terrain makes a world for the Dunmarrow viewer from a real
elevation model (SRTM .hgt tiles and GeoTIFF, read by its own code; ASCII grids
and 16-bit PNG, read through GDAL): dunmarrow-worldgen --heights FILE. It is a
package of its own so that the viewer does not depend on GDAL.\")
")
endif()

# ---- The Debian package ---------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries come from the binaries themselves (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The world generator draws its captions with DejaVu Sans; the box that tells why the
# viewer cannot start is drawn with the X core fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_STRIP_FILES ON)
# The description the software centres' listing has too.
file(READ ${PROJECT_SOURCE_DIR}/packaging/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/description.txt)
string(STRIP "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

include(CPack)
