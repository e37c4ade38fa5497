# Helpers shared by every module. Sources are picked up by glob so that adding a file needs no
# edit of a shared list; CONFIGURE_DEPENDS makes Ninja re-glob when files come and go.

# zoduze_module(<target> <dir> LINKS <libs...>)
# A module's Qt resource files (*.qrc) are compiled into it; code that reads them registers them with
# Q_INIT_RESOURCE, since nothing else pulls a resource out of a static library.
function(zoduze_module target dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${dir}/*.h"
       "${CMAKE_SOURCE_DIR}/src/${dir}/*.qrc")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  zoduze_use_pch(${target})
endfunction()

function(zoduze_use_pch target)
  target_precompile_headers(${target} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch.h")
endfunction()

# zoduze_test(<module-dir> <label> LINKS <libs...>): one GoogleTest executable per module.
# Tests of widget code link Qt6::Widgets and define ZV_TEST_WIDGETS so the shared main makes a QApplication.
function(zoduze_test dir label)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/tests/${dir}/*.h")
  set(target ${dir}Tests)
  add_executable(${target} ${sources} "${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp")
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  zoduze_use_pch(${target})
  target_compile_definitions(${target} PRIVATE ZV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/${dir}/data")
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES LABELS ${label}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
