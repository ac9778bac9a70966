# The floors of the source tree, from the top down (the README's source layout describes
# each folder):
#
#   programs     src/viewer, src/replay (and the tests, benchmarks, fuzzers, tools)
#   shell        src/shell: start-up and teardown, the frame loop, the mouse areas
#   render       src/render: the back buffer and RenderFrame with its stages
#   subsystems   src/assets, src/instruments: the pictures and the water; the option
#                buttons and the frame-rate meter (side by side: neither includes the other)
#   platform     src/platform: the interface (platform.h, window_platform.h), the parts the
#                backends share (host/, input/, pictures/, software/), the backends
#                (headless/, sdl/, win32/, web/)
#   support      src/support: what the programs, the backends and the tools share and the
#                program's logic never needs: the command line, the icon painter, the
#                little-endian writers
#   base         src/base: the type words, the arithmetic rules, the state record, the
#                window's layout
#
# An include may run down the floors or stay on its own, never up, and never across to a
# neighbour beside it (cmake/CheckFloors.cmake has the table of who may include whom). Two
# things keep it so:
#
#   - Include roots. The program's logic (shell, render, assets, instruments, base) is
#     compiled with an include path that holds links to exactly base/, shell/, render/,
#     assets/, instruments/ and the platform interface's platform.h, and nothing else of
#     src/: a backend's header, or one of support/, is not on its path, so including one
#     fails to build.
#   - A check over every include of src/ and tools/ (cmake/CheckFloors.cmake), run as a
#     test, which knows the floors above and who may include what.

# dunmarrow_include_root(NAME DIRS <folders of src> FILES <files of src>) makes
# ${CMAKE_BINARY_DIR}/include-roots/NAME holding links to exactly those folders and files
# of src/, and sets DUNMARROW_INCLUDE_ROOT_NAME to it in the caller's scope.
function(dunmarrow_include_root name)
  cmake_parse_arguments(R "" "" "DIRS;FILES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include-roots/${name})
  file(REMOVE_RECURSE ${root})  # removes the links, never what they point to
  file(MAKE_DIRECTORY ${root})
  foreach(dir IN LISTS R_DIRS)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endforeach()
  foreach(path IN LISTS R_FILES)
    get_filename_component(parent ${path} DIRECTORY)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(DUNMARROW_INCLUDE_ROOT_${name} ${root} PARENT_SCOPE)
endfunction()
