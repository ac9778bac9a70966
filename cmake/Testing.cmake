# dunmarrow_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable, linked against the program's logic and the headless
# platform layer, with each test case registered with CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

function(dunmarrow_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE dunmarrow_core dunmarrow_headless dunmarrow_test_fixtures ${T_LIBS} GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(${T_NAME} dunmarrow_pictures)
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
