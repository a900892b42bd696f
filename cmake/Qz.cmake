# Helpers shared by every folder.
#
# qz_add_library(<name> [QT] [QT_TESTS] [DEPS <targets...>] [TEST_DEPS <targets...>])
#   Builds the *.cpp files of the calling folder into a static library <name>.
#   Sources are globbed, so adding a file needs no CMake edit. Files named
#   main.cpp are left out (they belong to programs). The project root is on the
#   include path: headers are included as "platform/text/gbk.h".
#   QT       the library uses Qt (moc runs on it).
#   QT_TESTS the tests need a QApplication (offscreen platform).
#   Tests are the *.cpp files of <folder>/tests, one GoogleTest executable
#   <name>_tests registered with CTest.

set(QZ_WARNINGS -Wall -Wextra -Werror)
# The clang tree of fuzz/run.sh is built by hand: clang's own warnings do
# not stop it.
if(QZ_LIBFUZZER)
  set(QZ_WARNINGS -Wall -Wextra)
endif()

function(qz_add_library name)
  cmake_parse_arguments(QZ "QT;QT_TESTS" "" "DEPS;TEST_DEPS" ${ARGN})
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
    add_executable(${name}_tests ${tests})
    target_compile_options(${name}_tests PRIVATE ${QZ_WARNINGS})
    # Tests find their data files below the source tree.
    target_compile_definitions(${name}_tests PRIVATE QZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name}_tests PRIVATE ${name} ${QZ_TEST_DEPS} GTest::gmock)
    if(QZ_QT OR QZ_QT_TESTS)
      set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
    endif()
    if(QZ_QT_TESTS)
      target_link_libraries(${name}_tests PRIVATE qz_qt_test_main)
    else()
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main)
    endif()
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
      TIMEOUT 1800)
  endif()
endfunction()

# Test entry point for tests that need a QApplication.
add_library(qz_qt_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/qt_test_main.cpp)
target_link_libraries(qz_qt_test_main PUBLIC Qt6::Widgets GTest::gtest)
target_compile_options(qz_qt_test_main PRIVATE ${QZ_WARNINGS})
