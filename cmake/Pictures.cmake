# The seven default pictures live in pictures/ at the repository's root. The build
# copies them into the folder that holds every executable, since the viewer, the replay
# tool and the tests look for their pictures beside themselves. Their names are the
# world's facts (cmake/WorldFacts.cmake sets DUNMARROW_PICTURE_NAMES from src/base/world.h).
include(${PROJECT_SOURCE_DIR}/cmake/WorldFacts.cmake)
set(DUNMARROW_PICTURES_DIR ${PROJECT_SOURCE_DIR}/pictures)

set(_copied)
foreach(_name IN LISTS DUNMARROW_PICTURE_NAMES)
  add_custom_command(
    OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${DUNMARROW_PICTURES_DIR}/${_name} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name}
    DEPENDS ${DUNMARROW_PICTURES_DIR}/${_name}
    COMMENT "Copying ${_name} beside the executables")
  list(APPEND _copied ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${_name})
endforeach()
add_custom_target(dunmarrow_pictures ALL DEPENDS ${_copied})
