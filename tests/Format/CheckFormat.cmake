# Fails when a C++ file under src/, tests/ or bench/ differs from what .clang-format at the repository's
# root asks. Run by ctest:
#   cmake -DREPOSITORY=<repository> -DCLANG_FORMAT=<clang-format> -P CheckFormat.cmake
# To fix a file rather than find it: clang-format -i <file>.
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS "${REPOSITORY}/.clang-format")
  message(FATAL_ERROR "No .clang-format at \"${REPOSITORY}\"; pass -DREPOSITORY=<repository>.")
endif()
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format was not found when the build was configured; scripts/install-deps installs it.")
endif()

file(GLOB_RECURSE files
     "${REPOSITORY}/src/*.h" "${REPOSITORY}/src/*.cpp"
     "${REPOSITORY}/tests/*.h" "${REPOSITORY}/tests/*.cpp"
     "${REPOSITORY}/bench/*.h" "${REPOSITORY}/bench/*.cpp")
# Browser-test packages hold no C++ of ours.
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)

execute_process(
  COMMAND "${CLANG_FORMAT}" --dry-run --Werror "--style=file:${REPOSITORY}/.clang-format" ${files}
  WORKING_DIRECTORY "${REPOSITORY}"
  RESULT_VARIABLE result
  ERROR_VARIABLE diagnostics)

if(NOT result EQUAL 0)
  # One line per file is enough to act on; the full diagnostics follow for the exact places.
  string(REGEX MATCHALL "[^\n]+: (warning|error): code should be clang-formatted" lines "${diagnostics}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: (warning|error): .*" "" name "${line}")
    file(RELATIVE_PATH name "${REPOSITORY}" "${name}")
    list(APPEND names "${name}")
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(JOIN names "\n  " listed)
  message(FATAL_ERROR "Not formatted as .clang-format asks (run clang-format -i on them):\n  ${listed}\n\n${diagnostics}")
endif()
list(LENGTH files count)
message(STATUS "${count} files are formatted as .clang-format asks.")
