# Installing.
#
# Linux: the programs read their pictures beside their own executable, so the programs
# and the seven pictures go into one folder, PREFIX/lib/dunmarrow, with links to the
# programs in PREFIX/bin; the menu entry, the icon theme's icons, the manual pages and
# the copyright file go under PREFIX/share:
#
#   cmake --install build                      # /usr/local
#   cmake --install build --prefix ~/.local    # your own, no root needed
#
# The Debian package holds the same under /usr (CPack: `cpack -G DEB` in the build
# folder, or scripts/release.sh). Windows: one folder with the exe and the pictures,
# zipped (CPack ZIP; scripts/build-windows.sh makes the zip users get).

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
# CHANGELOG.md), compressed as Debian wants them.
set(_dunmarrow_changelog ${CMAKE_BINARY_DIR}/packaging/changelog)
add_custom_command(
  OUTPUT ${_dunmarrow_changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${_dunmarrow_changelog}
          "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}" -P ${PROJECT_SOURCE_DIR}/packaging/DebianChangelog.cmake
  COMMAND gzip -9nf ${_dunmarrow_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/DebianChangelog.cmake
  COMMENT "Writing the package's changelog" VERBATIM)
add_custom_target(dunmarrow_package_docs ALL DEPENDS ${_dunmarrow_changelog}.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_dunmarrow_changelog}.gz DESTINATION share/doc/dunmarrow)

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
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Dunmarrow opens one borderless, rounded 500 x 420 window dressed by a skin
picture and flies forward over an endless landscape drawn in software from a
height map and a colour map: a column ray caster, a scrolling sky, day, night
and spotlight lighting, a faster half-column mode, animated water, start-up
banners and a frame-rate meter. The arrow keys steer and Esc quits.

The package also holds dunmarrow-worldgen, which makes a world of your own
(seven pictures the viewer flies), and dunmarrow-replay, which flies the
viewer without a window and writes its frames to files.]=])

include(CPack)
