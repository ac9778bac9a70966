# The world's facts (src/base/world.h) for everything that is not C++, written once by
# the build when it is configured:
#
#   bin/dunmarrow-facts.json         for the Python and JavaScript tests and the scripts
#                                    (beside the programs and the pictures)
#   bin/dunmarrow-facts.js           an ES module of named exports, for the page and its
#                                    worker (scripts/build-web.sh puts it in the site)
#   generated/dunmarrow-facts.cmake  CMake variables, included here: DUNMARROW_PICTURE_NAMES
#                                    and the sizes (src/base/world_facts.h names them all)
#
# The texts are made by the C++ compiler itself from the header's constants: this
# compiles cmake/world_facts.cpp with the build's own compiler, without linking or
# running anything, and reads the three texts back from the object file it made, as
# CMake reads a compiler's own facts. So they cannot say other than the header; the
# native, Windows and web builds all make them alike (no program of the Windows build
# could run here), and the picture names are known while the build is configured, for
# the rules that copy and install the pictures. An edit of the header configures the
# build again. The files are rewritten only when their text changes.
#
# Sets DUNMARROW_FACTS_JSON and DUNMARROW_FACTS_MODULE to the two files' paths.

set(_facts_headers ${PROJECT_SOURCE_DIR}/src/base/world.h ${PROJECT_SOURCE_DIR}/src/base/world_facts.h
                   ${PROJECT_SOURCE_DIR}/src/base/types.h)
set(_facts_source ${PROJECT_SOURCE_DIR}/cmake/world_facts.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_facts_headers} ${_facts_source})

set(_facts_dir ${CMAKE_BINARY_DIR}/world-facts)
set(_facts_archive ${_facts_dir}/world_facts${CMAKE_STATIC_LIBRARY_SUFFIX})
file(REMOVE ${_facts_archive})
block(SCOPE_FOR VARIABLES)
  set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
  try_compile(_facts_compiled ${_facts_dir}/try SOURCES ${_facts_source}
              CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src"
              CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF
              OUTPUT_VARIABLE _facts_log COPY_FILE ${_facts_archive})
  if(NOT _facts_compiled)
    message(FATAL_ERROR "The world's facts (src/base/world.h) do not compile:\n${_facts_log}")
  endif()
endblock()

file(STRINGS ${_facts_archive} _facts_texts NEWLINE_CONSUME REGEX "@dunmarrow-facts\\.[a-z]+@")
set(DUNMARROW_FACTS_JSON ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/dunmarrow-facts.json)
set(DUNMARROW_FACTS_MODULE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/dunmarrow-facts.js)
set(_facts_cmake ${CMAKE_BINARY_DIR}/generated/dunmarrow-facts.cmake)
file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} ${CMAKE_BINARY_DIR}/generated)
foreach(_kind json js cmake)
  # The longest text behind the kind's mark: an object may hold the mark alone too.
  set(_text)
  foreach(_found IN LISTS _facts_texts)
    if(_found MATCHES "@dunmarrow-facts\\.${_kind}@(.*)$")
      string(LENGTH "${CMAKE_MATCH_1}" _found_length)
      string(LENGTH "${_text}" _text_length)
      if(_found_length GREATER _text_length)
        set(_text "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
  if(_text STREQUAL "")
    message(FATAL_ERROR "The compiled facts (${_facts_archive}) hold no text for dunmarrow-facts.${_kind}")
  endif()
  set(_out ${DUNMARROW_FACTS_JSON})
  if(_kind STREQUAL "js")
    set(_out ${DUNMARROW_FACTS_MODULE})
  elseif(_kind STREQUAL "cmake")
    set(_out ${_facts_cmake})
  endif()
  file(WRITE ${_facts_dir}/dunmarrow-facts.${_kind} "${_text}")
  file(COPY_FILE ${_facts_dir}/dunmarrow-facts.${_kind} ${_out} ONLY_IF_DIFFERENT)
endforeach()
include(${_facts_cmake})
