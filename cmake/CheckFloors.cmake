# Checks that no include of src/ or tools/ runs up the floors or across them
# (cmake/Floors.cmake):
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckFloors.cmake
#
# Each file belongs to a group by its folder, and each quoted include names a group by
# its path; the table below says which groups each group may include. Includes without
# a folder ("canvas.h") are a file's neighbours and always allowed. Prints every include
# that breaks the rule and fails when there is one.
cmake_minimum_required(VERSION 3.25)  # run as a script: the policies of the project's own version

# The group of a path under src/ (a file's own path, or an include's).
function(floor_group path out)
  if(path MATCHES "^base/")
    set(group base)
  elseif(path MATCHES "^support/")
    set(group support)
  elseif(path MATCHES "^platform/(platform|window_platform)\\.h$")
    set(group interface)
  elseif(path MATCHES "^platform/(host|input|pictures|software)/")
    set(group parts)
  elseif(path MATCHES "^platform/([a-z0-9_]+)/")
    set(group "backend-${CMAKE_MATCH_1}")
  elseif(path MATCHES "^(render|assets|instruments|shell)/")
    set(group ${CMAKE_MATCH_1})
  elseif(path MATCHES "^(viewer|replay)/")
    set(group program)
  else()
    set(group unknown)
  endif()
  set(${out} ${group} PARENT_SCOPE)
endfunction()

# Who may include whom. Every group may include its own files and the base; beyond that,
# a group may include the groups listed for it, and nothing else ("backends" stands for
# every backend's group; a backend may include only its own of them).
#
#   program      everything: the programs put the floors together
#   tool         support, parts (the tools of tools/ stand on base and support, and ask the
#                host's file services where they lie and to write files whole)
#   shell        render, assets, instruments, interface
#   render       assets, instruments, interface: a frame draws from the pictures and the
#                water (assets/water.h) and may draw what the instruments describe
#   assets       interface: the pictures and the water need no other subsystem
#   instruments  interface: the buttons and the meter need no other subsystem
#   backends     parts, interface, support (the SDL window's icon is the painted one)
#   parts        interface
#   interface    nothing more
#   support      nothing more: the command line, the icon painter and the little-endian
#                writers are for the programs, the backends and the tools, and the
#                program's logic (shell, render, assets, instruments, base) never
#                includes them
#   base         nothing more
set(floor_may_program shell render assets instruments interface parts backends support)
set(floor_may_tool support parts)
set(floor_may_shell render assets instruments interface)
set(floor_may_render assets instruments interface)
set(floor_may_assets interface)
set(floor_may_instruments interface)
set(floor_may_backend parts interface support)
set(floor_may_parts interface)
set(floor_may_interface "")
set(floor_may_support "")
set(floor_may_base "")

# Whether group `from` may include group `to`.
function(floor_allowed from to out)
  set(ok FALSE)
  if(NOT to STREQUAL "unknown")
    set(row ${from})
    if(from MATCHES "^backend-")
      set(row backend)
    endif()
    set(to_name ${to})
    if(to MATCHES "^backend-" AND NOT to STREQUAL from)
      set(to_name backends)
    endif()
    if(to STREQUAL from OR to STREQUAL "base" OR to_name IN_LIST floor_may_${row})
      set(ok TRUE)
    endif()
  endif()
  set(${out} ${ok} PARENT_SCOPE)
endfunction()

set(violations "")
set(checked 0)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
list(SORT sources)
foreach(source IN LISTS sources)
  if(source MATCHES "^src/(.*)$")
    floor_group("${CMAKE_MATCH_1}" from)
  else()
    set(from tool)
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "/")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    floor_group("${included}" to)
    floor_allowed(${from} ${to} ok)
    if(NOT ok)
      string(APPEND violations "  ${source} (${from}) includes \"${included}\" (${to})\n")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that run up the floors or across them:\n${violations}")
endif()
message(STATUS "${checked} includes checked: none runs up the floors or across them")
