# Lists the cases of a GoogleTest executable and writes the CTest tests that run them, one per suite or one
# per case. Run by the build once the executable is linked (see zoduze_test); CTest reads the file it writes.
#   EXECUTABLE  the test executable
#   SETTINGS    a file that sets `label`, `each` (SUITE or CASE), `environment`, `working_directory` and
#               `scaled`: the "<Suite>.<Case>" names that also run at twice the scale, as "<test>@2x"
#   OUTPUT      the CTest file to write
cmake_minimum_required(VERSION 3.25)
include("${SETTINGS}")

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests TIMEOUT 60
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# The listing names a suite as "<Suite>." on a line of its own and its cases below it, indented by two
# spaces; a parameterised suite or case carries its parameter as a comment after "  #".
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "  #.*$" "" line "${line}")
  if(line MATCHES "^  ([^ ]+)$")
    list(APPEND cases_${suite} "${suite}.${CMAKE_MATCH_1}")
  elseif(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite})
  endif()
endforeach()

set(content "")
# add_case_test(<name> <filter> <environment>)
macro(add_case_test name filter test_environment)
  string(APPEND content
    "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS [==[${label}]==] "
    "ENVIRONMENT [==[${test_environment}]==] WORKING_DIRECTORY [==[${working_directory}]==])\n")
endmacro()

set(scaled_environment ${environment} "QT_SCALE_FACTOR=2")
foreach(suite IN LISTS suites)
  # A case is picked for the second pass by its name without the instantiation in front and the parameter
  # behind.
  set(picked)
  foreach(case IN LISTS cases_${suite})
    set(bare "${case}")
    if(bare MATCHES "^[^./]+/([^/]+)/[^/]+$")
      set(bare "${CMAKE_MATCH_1}")
    endif()
    if(bare IN_LIST scaled)
      list(APPEND picked "${case}")
    endif()
  endforeach()
  if(each STREQUAL "SUITE")
    add_case_test("${suite}" "${suite}.*" "${environment}")
    if("${picked}" STREQUAL "${cases_${suite}}")
      add_case_test("${suite}@2x" "${suite}.*" "${scaled_environment}")
    elseif(picked)
      list(JOIN picked ":" filter)
      add_case_test("${suite}@2x" "${filter}" "${scaled_environment}")
    endif()
  else()
    foreach(case IN LISTS cases_${suite})
      add_case_test("${case}" "${case}" "${environment}")
      if(case IN_LIST picked)
        add_case_test("${case}@2x" "${case}" "${scaled_environment}")
      endif()
    endforeach()
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
