# Checks every `#include "Module/..."` in every file under src/ against the layering: a module may include only
# the modules its row names, and never another module's internal/ folder, at whatever depth it lies. What a file
# reaches through the headers it includes must stay within its row too, so that a view cannot compile a store
# through a model's header.
# Run by ctest:
#   cmake -DSOURCE_DIR=<repository>/src -P CheckIncludes.cmake
#
# One row per module: the module, then every module it may include (its own headers always). A row lists
# its dependencies in full rather than inheriting them, so that a module above may be kept away from one
# below (views never see the stores, although the models they use do), and names only what the module uses:
# a module that starts to use another widens its row on purpose. A new module adds its row here.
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
  "DesignSystem"
  "Models        Navigation Sync Persistence ProjectFiles Audio Exports Domain Foundation"
  "Views         Models Navigation DesignSystem Domain Foundation"
  "Shell         Views Models Navigation DesignSystem Domain Foundation"
  "App           Shell Models Navigation DesignSystem Sync ProjectFiles Audio Domain Foundation"
)

# The modules that use the models, and what a model's public header must not bring them: the stores (the
# catalogue, the packages, the cloud client, the export writers) and audio.
set(model_clients Views Shell)
set(model_insides "Persistence|ProjectFiles|Sync|Exports|Audio")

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

# The project headers a file includes directly, as paths under SOURCE_DIR, read once per file. A quoted
# include is looked for beside the including file first and then from SOURCE_DIR, as the compiler looks for
# it, so that a header a model includes by its bare name is followed to the file the compiler reads.
function(project_includes file result)
  get_property(known GLOBAL PROPERTY "includes_known_${file}")
  if(NOT known)
    set(found "")
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(candidates "${CMAKE_MATCH_1}")
        if(folder)
          list(PREPEND candidates "${folder}/${CMAKE_MATCH_1}")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(candidates "${CMAKE_MATCH_1}")
      else()
        continue()
      endif()
      # Only the project's own headers are followed: <SQLiteCpp/...>, <QString> and the like are not ours.
      foreach(candidate IN LISTS candidates)
        cmake_path(NORMAL_PATH candidate)
        if(NOT candidate MATCHES "^\\.\\./" AND EXISTS "${SOURCE_DIR}/${candidate}"
           AND NOT IS_DIRECTORY "${SOURCE_DIR}/${candidate}")
          list(APPEND found "${candidate}")
          break()
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY "includes_known_${file}" TRUE)
    set_property(GLOBAL PROPERTY "includes_of_${file}" "${found}")
  endif()
  get_property(found GLOBAL PROPERTY "includes_of_${file}")
  set("${result}" "${found}" PARENT_SCOPE)
endfunction()

# Every project header `header` reaches, itself included, worked out once per header. A header met again
# while its own closure is being worked out (an include cycle) is left to that outer call: the closures
# between are partial, so they are not kept but worked out again when next asked for.
function(reached_headers header result partial)
  get_property(state GLOBAL PROPERTY "reach_state_${header}")
  if("${state}" STREQUAL "working")
    set("${result}" "${header}" PARENT_SCOPE)
    set("${partial}" TRUE PARENT_SCOPE)
    return()
  elseif(NOT "${state}" STREQUAL "done")
    set_property(GLOBAL PROPERTY "reach_state_${header}" "working")
    set(reached "${header}")
    set(cut FALSE)
    project_includes("${header}" direct)
    foreach(included IN LISTS direct)
      reached_headers("${included}" further further_cut)
      list(APPEND reached ${further})
      if(further_cut)
        set(cut TRUE)
      endif()
    endforeach()
    list(REMOVE_DUPLICATES reached)
    if(cut)
      set_property(GLOBAL PROPERTY "reach_state_${header}" "")
      set("${result}" "${reached}" PARENT_SCOPE)
      set("${partial}" TRUE PARENT_SCOPE)
      return()
    endif()
    set_property(GLOBAL PROPERTY "reach_of_${header}" "${reached}")
    set_property(GLOBAL PROPERTY "reach_state_${header}" "done")
  endif()
  get_property(reached GLOBAL PROPERTY "reach_of_${header}")
  set("${result}" "${reached}" PARENT_SCOPE)
  set("${partial}" FALSE PARENT_SCOPE)
endfunction()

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
  # Every file, not only headers and sources: an .inl that a header includes builds into the module as they do.
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*")
  list(SORT files)
  foreach(file IN LISTS files)
    project_includes("${file}" direct)
    foreach(included IN LISTS direct)
      string(REGEX MATCH "^([A-Za-z]+)/(.*)$" found "${included}")
      set(target "${CMAKE_MATCH_1}")
      set(rest "${CMAKE_MATCH_2}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(rest MATCHES "(^|/)internal/")
        string(APPEND violations "src/${file}: includes \"${included}\": internal/ is private to ${target}.\n")
      elseif(NOT target IN_LIST "allowed_${folder}")
        string(APPEND violations "src/${file}: includes \"${included}\": ${folder} may not include ${target}.\n")
      endif()
    endforeach()
    # What the file reaches only through other headers; a header it also includes itself is judged above.
    # A module's own internal/ headers, reached through its public ones, count as that module's.
    set(told "${direct}")
    set(named_through "")
    foreach(included IN LISTS direct)
      reached_headers("${included}" reached cut)
      foreach(header IN LISTS reached)
        if(header IN_LIST told)
          continue()
        endif()
        string(REGEX MATCH "^([A-Za-z]+)/" found "${header}")
        set(target "${CMAKE_MATCH_1}")
        if(NOT target STREQUAL folder AND NOT target IN_LIST "allowed_${folder}")
          list(APPEND told "${header}")
          list(APPEND named_through "${included}")
          string(APPEND violations
            "src/${file}: reaches \"${header}\" through \"${included}\": ${folder} may not include ${target}.\n")
        endif()
      endforeach()
    endforeach()
    # A model keeps its insides to itself: what a view or the shell reaches through a model's header is never
    # the model's internal/ folder, a store or audio, so that a change to any of them rebuilds no view. A model
    # header already named above for the file, and a header the file includes itself, are not named again.
    if(folder IN_LIST model_clients)
      foreach(included IN LISTS direct)
        if(NOT included MATCHES "^Models/" OR included MATCHES "/internal/" OR included IN_LIST named_through)
          continue()
        endif()
        reached_headers("${included}" reached cut)
        foreach(header IN LISTS reached)
          if(NOT header IN_LIST direct AND (header MATCHES "^Models/(.*/)?internal/" OR header MATCHES "^(${model_insides})/"))
            string(APPEND violations
              "src/${file}: reaches \"${header}\" through the model header \"${included}\": a model's header keeps it to itself.\n")
          endif()
        endforeach()
      endforeach()
    endif()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/../common/ReportFindings.cmake")
report_findings("${violations}" "layering")
