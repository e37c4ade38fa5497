# Helpers shared by every module. Sources are picked up by glob so that adding a file needs no
# edit of a shared list; CONFIGURE_DEPENDS makes Ninja re-glob when files come and go.
# Paths start from PROJECT_SOURCE_DIR, not CMAKE_SOURCE_DIR, so the project also builds as a
# subdirectory of another build.

# zoduze_module(<target> <dir> LINKS <libs...>)
# A module's Qt resource files (*.qrc) are compiled into it; code that reads them registers them with
# Q_INIT_RESOURCE, since nothing else pulls a resource out of a static library.
# A folder with no .cpp file yet makes no library: the first class put there brings it to life (the
# glob sees the new file at the next build). Until then a module that names it in LINKS does without it,
# which also lets a header-only value be used from a folder that has no library yet.
function(zoduze_module target dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${dir}/*.h"
       "${PROJECT_SOURCE_DIR}/src/${dir}/*.qrc")
  # The module's late/ folder is its late-loaded library (zoduze_late_module), not part of it.
  list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/${dir}/late/")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    set_property(GLOBAL APPEND PROPERTY ZV_MODULES_NOT_BUILT ${target})
    return()
  endif()
  zoduze_built_links(links ${ARG_LINKS})
  add_library(${target} STATIC ${sources})
  # moc reads this module's own headers only: a module it links being rebuilt (a store's header touched below
  # the models) must not run moc here again and so recompile this module's moc unit.
  set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${links})
  # A module on Qt Widgets, directly or through another widget module, is a widget module itself.
  get_property(widget_modules GLOBAL PROPERTY ZV_WIDGET_MODULES)
  set(flavour)
  foreach(link IN LISTS links)
    if(link STREQUAL "Qt6::Widgets" OR link IN_LIST widget_modules)
      set(flavour WIDGETS)
      set_property(GLOBAL APPEND PROPERTY ZV_WIDGET_MODULES ${target})
      break()
    endif()
  endforeach()
  zoduze_use_pch(${target} ${flavour})
endfunction()

# Where the program's late-loaded libraries lie: one folder of the build, and the program's own folder under the
# install's library folder, which an installed program finds from its own place (src/Foundation/LateLibrary.cpp).
include(GNUInstallDirs)
set(ZV_BUILT_MODULE_FOLDER "${PROJECT_BINARY_DIR}/modules")
set(ZV_INSTALLED_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/zazadu-vodoro")
file(RELATIVE_PATH ZV_INSTALLED_MODULE_FOLDER "/${CMAKE_INSTALL_BINDIR}" "/${ZV_INSTALLED_MODULE_DIR}")

# zoduze_late_module(<target> <dir> <file name> [FOLDER <folder>] LINKS <libs...>): a library that the module of
# src/<dir> opens when it first needs it (src/Foundation/LateLibrary.h) instead of having the program load it, and
# all it links, at every start. Its sources are those of src/<dir>/late/, or of src/<dir>/late/<folder>/ for a
# module that has more than one such library; it hands out what it offers through an extern "C" entry. It is
# built before the module, so every program that links the module finds it.
function(zoduze_late_module target dir file_name)
  cmake_parse_arguments(ARG "" "FOLDER" "LINKS" ${ARGN})
  set(folder "${PROJECT_SOURCE_DIR}/src/${dir}/late")
  if(ARG_FOLDER)
    string(APPEND folder "/${ARG_FOLDER}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.h")
  add_library(${target} MODULE ${sources})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME "${file_name}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ZV_BUILT_MODULE_FOLDER}" CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  install(TARGETS ${target} LIBRARY DESTINATION "${ZV_INSTALLED_MODULE_DIR}")
  add_dependencies(Zoduze${dir} ${target})
endfunction()

# The libraries of `ARGN` without the modules that have no sources yet.
function(zoduze_built_links out)
  get_property(absent GLOBAL PROPERTY ZV_MODULES_NOT_BUILT)
  set(links ${ARGN})
  if(absent)
    list(REMOVE_ITEM links ${absent})
  endif()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# zoduze_use_pch(<target> [WIDGETS] [TESTS]): the target compiles with one of four shared precompiled
# headers (core, widgets, tests, widget tests), each built once for the whole build by a holder target
# and reused from there, instead of a copy of its own per target. GCC refuses a precompiled header made
# with other flags or macros it depends on (-Winvalid-pch, an error with -Werror), so a mismatch cannot
# pass unnoticed. With ZV_USE_PCH off every file has to include what it uses; a build without it checks that.
function(zoduze_use_pch target)
  cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
  if(NOT ZV_USE_PCH)
    return()
  endif()
  set(holder ZoduzePch)
  set(header "${PROJECT_SOURCE_DIR}/cmake/pch.h")
  set(links Qt6::Core QCoro6::Core)
  if(ARG_WIDGETS)
    string(APPEND holder Widgets)
    list(APPEND links Qt6::Widgets)
  endif()
  if(ARG_TESTS)
    string(APPEND holder Tests)
    set(header "${PROJECT_SOURCE_DIR}/cmake/pch-tests.h")
    list(APPEND links GTest::gtest GTest::gmock)
  endif()
  if(NOT TARGET ${holder})
    add_library(${holder} OBJECT "${PROJECT_SOURCE_DIR}/cmake/pch-holder.cpp")
    target_link_libraries(${holder} PRIVATE ${links})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
    zoduze_test_compile_options(${holder} ${ARG_TESTS})
    target_precompile_headers(${holder} PRIVATE "${header}")
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
  # The target's moc output is compiled as one generated file, which holds nothing for most targets: loading
  # the shared header would cost it seconds, so it includes what the moc files name instead.
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
                              TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Test code is compiled with AddressSanitizer only and without optimisation. UndefinedBehaviorSanitizer
# and the optimiser on the expansions of the test macros more than double their compile time and check or
# speed up nothing of ours: the code under test, in the module libraries, keeps both sanitizers and the
# build type's optimisation, and the executables link both runtimes. Nor are the locals of test bodies
# fenced on the stack, which cost about a tenth of their compile time: every access of the code under test,
# to the heap and to its own stack, stays checked.
function(zoduze_test_compile_options target)
  if(ARGN)
    target_compile_options(${target} PRIVATE -O0)
    if(ZV_SANITIZE)
      target_compile_options(${target} PRIVATE -fno-sanitize=undefined --param=asan-stack=0)
    endif()
  endif()
endfunction()

# zoduze_test_code(<target> [WIDGETS]): the compile settings of a test executable.
function(zoduze_test_code target)
  zoduze_test_compile_options(${target} TESTS)
  zoduze_use_pch(${target} TESTS ${ARGN})
endfunction()

# zoduze_test(<dir> <label> [WIDGETS] [SUITES | CASES [SCALED]] LINKS <libs...>): one GoogleTest executable
# per module, made only once tests/<dir> holds a test.
#   WIDGETS   links Qt Widgets and Qt Test and defines ZV_TEST_WIDGETS, so the shared main makes a
#             QApplication.
#   SUITES    registers each GoogleTest suite as its own CTest test, which runs the suite's cases in one
#             process: ctest -j runs the suites in parallel, and a sanitized executable's start (over a second
#             of CPU for the widget executables) is paid once per suite rather than once per case.
#   CASES     registers each case as its own CTest test, for cases that must run in processes of their own.
#   SCALED    (with SUITES or CASES) the cases that save screenshots run a second time at twice the scale
#             (QT_SCALE_FACTOR=2), as "<test>@2x" (see zoduze_screenshot_cases).
# The build lists the cases after linking the executable, once per link (cmake/ZoduzeTestList.cmake).
# Without SUITES or CASES the whole executable is one CTest test.
# Every test runs on the offscreen platform without leak detection, and may save screenshots into
# ZV_SCREENSHOT_DIR (<build>/screenshots).
function(zoduze_test dir label)
  cmake_parse_arguments(ARG "WIDGETS;SUITES;CASES;SCALED" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/tests/${dir}/*.h")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    return()
  endif()
  zoduze_built_links(links ${ARG_LINKS})
  set(target ${dir}Tests)
  add_executable(${target} ${sources} "${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp")
  # Test sources share much more than a module's sources do (the test framework, fixtures, the code they
  # drive): joined two dozen to a unit instead of twelve, they compile in about three quarters of the time.
  # Such a unit needs up to 2 GB to compile, so no more than two of them compile at once.
  if(CMAKE_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 24 JOB_POOL_COMPILE zoduze_test_units)
  endif()
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${links} GTest::gtest GTest::gmock)
  set(widgets)
  target_compile_definitions(${target} PRIVATE
    "ZV_OFFSCREEN_SCREENS=\"${PROJECT_SOURCE_DIR}/tests/common/offscreen-desktop.json\"")
  if(ARG_WIDGETS)
    target_link_libraries(${target} PRIVATE Qt6::Widgets Qt6::Test)
    target_compile_definitions(${target} PRIVATE ZV_TEST_WIDGETS)
    set(widgets WIDGETS)
  endif()
  zoduze_test_code(${target} ${widgets})
  # The two places a test needs are defined in one generated source, not passed to every test source.
  set(paths_source "${CMAKE_CURRENT_BINARY_DIR}/${target}Paths.cpp")
  file(CONFIGURE OUTPUT "${paths_source}" @ONLY CONTENT [==[
#include "common/TestPaths.h"

namespace zoduze::testing {
const char* testDataDirectory() { return "@PROJECT_SOURCE_DIR@/tests/@dir@/data"; }
const char* screenshotDirectory() { return "@PROJECT_BINARY_DIR@/screenshots"; }
}  // namespace zoduze::testing
]==])
  target_sources(${target} PRIVATE "${paths_source}")
  # A test executable is linked at a fixed address: the loader then has no relocations to apply to its large
  # image at each start, and a test run starts it once for every suite.
  target_link_options(${target} PRIVATE -no-pie)
  set(environment "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0")
  if(ARG_SUITES OR ARG_CASES)
    set(each CASE)
    if(ARG_SUITES)
      set(each SUITE)
    endif()
    set(scaled)
    if(ARG_SCALED)
      zoduze_screenshot_cases(scaled ${compiled})
    endif()
    # The cases are listed each time the executable is linked, and again when the settings change: their
    # hash is part of the command, which makes Ninja link anew.
    set(working_directory "${CMAKE_CURRENT_BINARY_DIR}")
    string(CONFIGURE [==[
set(label [=[@label@]=])
set(each @each@)
set(environment [=[@environment@]=])
set(working_directory [=[@working_directory@]=])
set(scaled [=[@scaled@]=])
]==] settings_text @ONLY)
    string(MD5 settings_hash "${settings_text}")
    set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}_list_settings.cmake")
    file(WRITE "${settings}" "${settings_text}")
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" "-DEXECUTABLE=$<TARGET_FILE:${target}>" "-DSETTINGS=${settings}"
              "-DSETTINGS_HASH=${settings_hash}" "-DOUTPUT=${list_file}"
              -P "${PROJECT_SOURCE_DIR}/cmake/ZoduzeTestList.cmake"
      BYPRODUCTS "${list_file}")
    # Until the executable is built, a test in its place says so.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(WRITE "${include_file}"
      "if(EXISTS [==[${list_file}]==])\n"
      "  include([==[${list_file}]==])\n"
      "else()\n"
      "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  else()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES LABELS ${label} ENVIRONMENT "${environment}")
  endif()
endfunction()

# zoduze_screenshot_cases(<out> <sources...>): the "<Suite>.<Case>" names of the cases in <sources> that save
# screenshots. A case counts when its own body calls saveScreenshot; when a file saves screenshots from code
# ahead of its first case (a fixture's helper), every case of that file counts. The files are read when the
# build is configured; a new test file counts by itself, a new case in an existing file at the next configure.
function(zoduze_screenshot_cases out)
  set(names)
  set(head_pattern "TEST(_F|_P)?\\(([A-Za-z0-9_]+),[ \t\r\n]*([A-Za-z0-9_]+)\\)")
  foreach(source IN LISTS ARGN)
    file(READ "${source}" text)
    if(NOT text MATCHES "saveScreenshot\\(")
      continue()
    endif()
    string(REGEX MATCHALL "${head_pattern}" heads "${text}")
    list(LENGTH heads count)
    if(count EQUAL 0)
      continue()
    endif()
    list(GET heads 0 first)
    string(FIND "${text}" "${first}" at)
    string(SUBSTRING "${text}" 0 ${at} preamble)
    set(whole_file FALSE)
    if(preamble MATCHES "saveScreenshot\\(")
      set(whole_file TRUE)
    endif()
    # Each case's text runs from its head to the next case's head.
    set(rest "${text}")
    foreach(head IN LISTS heads)
      string(FIND "${rest}" "${head}" at)
      string(LENGTH "${head}" head_length)
      math(EXPR after "${at} + ${head_length}")
      string(SUBSTRING "${rest}" ${after} -1 rest)
      string(REGEX MATCH "${head_pattern}" next "${rest}")
      if(next)
        string(FIND "${rest}" "${next}" next_at)
        string(SUBSTRING "${rest}" 0 ${next_at} body)
      else()
        set(body "${rest}")
      endif()
      if(whole_file OR body MATCHES "saveScreenshot\\(")
        string(REGEX REPLACE "^${head_pattern}$" "\\2.\\3" name "${head}")
        list(APPEND names "${name}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()
