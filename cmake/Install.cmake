# Installing: one folder that holds the viewer, the replay tool, the world generator and
# the seven pictures.
# The programs look for their pictures beside their own executable, so the folder runs
# from anywhere, whatever the current directory:
#
#   cmake --install build                      # /opt/dunmarrow (the default prefix is /opt)
#   cmake --install build --prefix ~/games     # ~/games/dunmarrow
#
# CPack makes a Debian package of the same folder, installed at /opt/dunmarrow, with
# the programs linked into /usr/bin (the Windows build: a zip of the folder):
#
#   cpack --config build/CPackConfig.cmake -B build/package

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt CACHE PATH "Install prefix; the programs go into its folder dunmarrow" FORCE)
endif()
set(DUNMARROW_INSTALL_DIR dunmarrow CACHE STRING
    "Folder, under the install prefix, of the viewer, the replay tool, the generator and the pictures")

set(_dunmarrow_programs)
foreach(_program dunmarrow dunmarrow-replay dunmarrow-worldgen)
  if(TARGET ${_program})
    list(APPEND _dunmarrow_programs ${_program})
  endif()
endforeach()
if(_dunmarrow_programs)
  install(TARGETS ${_dunmarrow_programs} RUNTIME DESTINATION ${DUNMARROW_INSTALL_DIR})
endif()

set(_dunmarrow_picture_files)
foreach(_name IN LISTS DUNMARROW_PICTURE_NAMES)
  list(APPEND _dunmarrow_picture_files ${DUNMARROW_PICTURES_DIR}/${_name})
endforeach()
install(FILES ${_dunmarrow_picture_files} DESTINATION ${DUNMARROW_INSTALL_DIR})

# ---- The package ---------------------------------------------------------------------
set(CPACK_PACKAGE_NAME dunmarrow)
set(CPACK_PACKAGE_VENDOR "Dunmarrow")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [=[
A small real-time terrain flight viewer: one borderless, rounded 500 x 420 window
dressed by a skin picture, flying over an endless landscape drawn in software from a
height map and a colour map. Start it with: dunmarrow]=])
if(WIN32)
  # The Windows build: a zip of the folder.
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Dunmarrow developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libsdl2-2.0-0, libx11-6, libturbojpeg0")
if(TARGET dunmarrow-worldgen)
  # The world generator draws its captions with FreeType in the DejaVu fonts.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libfreetype6, fonts-dejavu-core")
endif()
# The box that tells why the viewer cannot start is drawn with the X core fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")

# The links in /usr/bin are made in the package's staging folder, after the programs
# are put there and before the package is built.
set(_dunmarrow_links_script ${CMAKE_BINARY_DIR}/DunmarrowPackageLinks.cmake)
file(WRITE ${_dunmarrow_links_script}
  "# Made by cmake/Install.cmake: links the installed programs into /usr/bin.\n"
  "set(_folder \"${CPACK_PACKAGING_INSTALL_PREFIX}/${DUNMARROW_INSTALL_DIR}\")\n"
  "file(MAKE_DIRECTORY \"\${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin\")\n"
  "foreach(_program ${_dunmarrow_programs})\n"
  "  file(CREATE_LINK \"\${_folder}/\${_program}\"\n"
  "                  \"\${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/\${_program}\" SYMBOLIC)\n"
  "endforeach()\n")
set(CPACK_PRE_BUILD_SCRIPTS ${_dunmarrow_links_script})

include(CPack)
