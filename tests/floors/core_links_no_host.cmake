# Checks that the program's logic reaches the system only through the platform interface:
# the core's library is linked with nothing, and none of its objects refers to a symbol
# that the host's library defines.
#
#   cmake -DNM=<nm> -DCORE=<core library> -DHOST=<host library> -DLINKS=<core's links>
#         -P core_links_no_host.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT LINKS STREQUAL "")
  message(FATAL_ERROR "the program's logic links ${LINKS}")
endif()
execute_process(COMMAND ${NM} --defined-only --extern-only ${HOST} OUTPUT_VARIABLE defined RESULT_VARIABLE s1)
execute_process(COMMAND ${NM} --undefined-only ${CORE} OUTPUT_VARIABLE undefined RESULT_VARIABLE s2)
if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0)
  message(FATAL_ERROR "${NM} could not read the libraries")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [TDBR] [^\n]+" defined "${defined}")
set(reached "")
set(host_symbols 0)
foreach(entry IN LISTS defined)
  string(REGEX REPLACE "^[0-9a-fA-F]+ [TDBR] " "" symbol "${entry}")
  math(EXPR host_symbols "${host_symbols} + 1")
  string(FIND "${undefined}" " U ${symbol}\n" at)
  if(NOT at EQUAL -1)
    list(APPEND reached ${symbol})
  endif()
endforeach()
if(host_symbols EQUAL 0)
  message(FATAL_ERROR "no symbol found in ${HOST}: the check would prove nothing")
endif()
if(reached)
  message(FATAL_ERROR "the program's logic refers to the host's ${reached}")
endif()
message(STATUS "the program's logic refers to none of the host's ${host_symbols} symbols")
