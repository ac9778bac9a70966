# dunmarrow_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest executable, linked against the program's logic and the headless
# platform layer, with each test case registered with CTest.
#
# A native build uses the installed GoogleTest and lists each executable's test cases
# right after building it. A cross build (the Windows build on Linux) compiles
# GoogleTest from Debian's sources in /usr/src/googletest with the cross compiler, and
# lists the test cases when CTest starts, through CMAKE_CROSSCOMPILING_EMULATOR (wine:
# tests/wine/wine-exec.sh), so that building needs no emulator.
if(CMAKE_CROSSCOMPILING)
  set(DUNMARROW_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # GoogleTest uses Windows' own threads
  add_subdirectory(${DUNMARROW_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Not our code: its warnings are not ours to fix.
  target_compile_options(gtest PRIVATE -w)
  target_compile_options(gtest_main PRIVATE -w)
  set(_dunmarrow_test_discovery PRE_TEST)
else()
  find_package(GTest REQUIRED)
  set(_dunmarrow_test_discovery POST_BUILD)
endif()
include(GoogleTest)

function(dunmarrow_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE dunmarrow_core dunmarrow_headless dunmarrow_test_fixtures ${T_LIBS} GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_dependencies(${T_NAME} dunmarrow_pictures)
  gtest_discover_tests(${T_NAME} WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                       DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${_dunmarrow_test_discovery})
endfunction()
