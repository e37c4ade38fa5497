# Checks every `#include "Module/..."` under src/ against the layering: a module may include only the
# modules its row names, and another module's internal/ folder never. Run by ctest:
#   cmake -DSOURCE_DIR=<repository>/src -P CheckIncludes.cmake
#
# One row per module: the module, then every module it may include (its own headers always). A row lists
# its dependencies in full rather than inheriting them, so that a module above may be kept away from one
# below (views never see the stores, although the models they use do). A new module adds its row here.
cmake_minimum_required(VERSION 3.25)

set(layering
  "Foundation"
  "Domain        Foundation"
  "Persistence   Domain Foundation"
  "ProjectFiles  Domain Foundation"
  "Audio         Domain Foundation"
  "Exports       Domain Foundation"
  "Sync          Domain Foundation"
  "Navigation    Domain Foundation"
  "DesignSystem  Foundation"
  "Models        Navigation Sync Persistence ProjectFiles Audio Exports Domain Foundation"
  "Views         Models Navigation DesignSystem Audio Domain Foundation"
  "Shell         Views Models Navigation DesignSystem Sync Persistence ProjectFiles Audio Exports Domain Foundation"
  "App           *"
)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder at \"${SOURCE_DIR}\"; pass -DSOURCE_DIR=<repository>/src.")
endif()

set(modules "")
foreach(row IN LISTS layering)
  string(REGEX MATCHALL "[^ ]+" words "${row}")
  list(POP_FRONT words module)
  list(APPEND modules "${module}")
  set("allowed_${module}" ${words})
endforeach()

set(violations "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${folder}")
    continue()
  endif()
  if(NOT folder IN_LIST modules)
    string(APPEND violations "src/${folder}: the module has no row in the layering table.\n")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][A-Za-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[\"<]([A-Za-z]+)/([^\">]*)" found "${line}")
      set(target "${CMAKE_MATCH_1}")
      set(rest "${CMAKE_MATCH_2}")
      # Only the project's own modules are checked: <SQLiteCpp/...> and the like are not ours.
      if(NOT IS_DIRECTORY "${SOURCE_DIR}/${target}")
        continue()
      endif()
      set(included "${target}/${rest}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(rest MATCHES "^internal/")
        string(APPEND violations "src/${file}: includes \"${included}\": internal/ is private to ${target}.\n")
      elseif(NOT "*" IN_LIST "allowed_${folder}" AND NOT target IN_LIST "allowed_${folder}")
        string(APPEND violations "src/${file}: includes \"${included}\": ${folder} may not include ${target}.\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  # One line per finding, as written: FATAL_ERROR alone would rewrap them.
  string(REGEX REPLACE "\n$" "" violations "${violations}")
  string(REPLACE "\n" ";" findings "${violations}")
  foreach(finding IN LISTS findings)
    message(NOTICE "${finding}")
  endforeach()
  list(LENGTH findings count)
  message(FATAL_ERROR "The layering check failed: ${count} finding(s).")
endif()
