# Runs the floor check on the small tree of upward/ and checks that it fails naming each
# of the tree's faults, one line apiece, and nothing else (upward/src/render/below.h
# includes only what the renderer may):
#
#   cmake -DCHECK=<cmake/CheckFloors.cmake> -DTREE=<upward> -P names_each_fault.cmake
cmake_minimum_required(VERSION 3.25)
set(expected
  "src/assets/sideways.h (assets) includes \"instruments/fps_meter.h\" (instruments)"
  "src/assets/sideways.h (assets) includes \"render/back_buffer.h\" (render)"
  "src/base/upward.h (base) includes \"shell/viewer.h\" (shell)"
  "src/render/sideways.h (render) includes \"platform/headless/headless_platform.h\" (backend-headless)"
  "src/shell/support.h (shell) includes \"support/command_line.h\" (support)")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the floor check passed a tree with faults:\n${out}")
endif()
string(REGEX MATCHALL "  src/[^\n]*" named "${out}")
list(TRANSFORM named STRIP)
if(NOT named STREQUAL expected)
  list(JOIN expected "\n  " want)
  list(JOIN named "\n  " got)
  message(FATAL_ERROR "the floor check named\n  ${got}\nwhere it should name\n  ${want}")
endif()
message(STATUS "the floor check named each fault of the small tree")
