# Helpers shared by every module. Sources are picked up by glob so that adding a file needs no
# edit of a shared list; CONFIGURE_DEPENDS makes Ninja re-glob when files come and go.
# Paths start from PROJECT_SOURCE_DIR, not CMAKE_SOURCE_DIR, so the project also builds as a
# subdirectory of another build.

# zoduze_module(<target> <dir> LINKS <libs...>)
# A module's Qt resource files (*.qrc) are compiled into it; code that reads them registers them with
# Q_INIT_RESOURCE, since nothing else pulls a resource out of a static library.
function(zoduze_module target dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${dir}/*.h"
       "${PROJECT_SOURCE_DIR}/src/${dir}/*.qrc")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  zoduze_use_pch(${target})
endfunction()

# With ZV_USE_PCH off every file has to include what it uses; a build without it checks that.
function(zoduze_use_pch target)
  if(ZV_USE_PCH)
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch.h")
  endif()
endfunction()

# zoduze_test(<module-dir> <label> LINKS <libs...>): one GoogleTest executable per module.
# Tests of widget code link Qt6::Widgets and define ZV_TEST_WIDGETS so the shared main makes a QApplication.
function(zoduze_test dir label)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/tests/${dir}/*.h")
  set(target ${dir}Tests)
  add_executable(${target} ${sources} "${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp")
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock)
  zoduze_use_pch(${target})
  target_compile_definitions(${target} PRIVATE ZV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/${dir}/data")
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  set_tests_properties(${target} PROPERTIES LABELS ${label}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
