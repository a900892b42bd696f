# Helpers shared by every folder.
#
# qz_add_library(<name> [QT] [QT_TESTS] [DEPS <targets...>] [TEST_DEPS <targets...>]
#                [TEST_COST <seconds>])
#   Builds the *.cpp files of the calling folder into a static library <name>.
#   Sources are globbed, so adding a file needs no CMake edit. Files named
#   main.cpp are left out (they belong to programs). The project root is on the
#   include path: headers are included as "platform/text/gbk.h".
#   QT       the library uses Qt (moc runs on it).
#   QT_TESTS the tests need a QApplication (offscreen platform).
#   Tests are the *.cpp files of <folder>/tests, one GoogleTest executable
#   <name>_tests registered with CTest as <name> (see qz_add_test_program).
#   TEST_COST  about how long the test program runs alone, in seconds.

set(QZ_WARNINGS -Wall -Wextra -Werror)

function(qz_add_library name)
  cmake_parse_arguments(QZ "QT;QT_TESTS" "TEST_COST" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${QZ_DEPS})
  target_compile_options(${name} PRIVATE ${QZ_WARNINGS})
  if(QZ_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY QZ_LIBRARIES ${name})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  if(tests)
    set(entry GTest::gtest_main)
    if(QZ_QT_TESTS)
      set(entry qz_qt_test_main)
    endif()
    set(qt)
    if(QZ_QT OR QZ_QT_TESTS)
      set(qt QT)
    endif()
    qz_add_test_program(${name} ${qt} SOURCES ${tests} LIBS ${name} ${QZ_TEST_DEPS} ${entry}
                        COST ${QZ_TEST_COST})
  endif()
endfunction()

# qz_add_test_program(<test> [QT] SOURCES <files...> LIBS <targets...> [COST <seconds>])
#   A GoogleTest program <test>_tests registered with CTest as <test>, run
#   under the offscreen platform. Its own code is compiled without
#   optimisation: test bodies are mostly assertion macros, which cost three
#   times as much to compile at -O2, while the time a test runs is spent in
#   the code under test, which keeps the build's optimisation.
#   QT    the tests use Qt (moc runs on them).
#   COST  about how long the program runs alone, in seconds: CTest starts
#         the longest first, so that a machine with two cores stays busy to
#         the end.
function(qz_add_test_program test)
  cmake_parse_arguments(QZ "QT" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${test}_tests ${QZ_SOURCES})
  target_compile_options(${test}_tests PRIVATE ${QZ_WARNINGS} -O0)
  # Tests find their data files below the source tree.
  target_compile_definitions(${test}_tests PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${test}_tests PRIVATE ${QZ_LIBS} GTest::gmock)
  if(QZ_QT)
    set_target_properties(${test}_tests PROPERTIES AUTOMOC ON)
  endif()
  add_test(NAME ${test} COMMAND ${test}_tests)
  if(NOT QZ_COST)
    set(QZ_COST 1)
  endif()
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    COST ${QZ_COST}
    TIMEOUT 1800)
endfunction()

# Test entry point for tests that need a QApplication.
add_library(qz_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/qt_test_main.cpp)
target_link_libraries(qz_qt_test_main PUBLIC Qt6::Widgets GTest::gtest)
target_compile_options(qz_qt_test_main PRIVATE ${QZ_WARNINGS})
