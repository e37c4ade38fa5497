# How the source checks (layering, scales) end: each finding on a line of its own, then a failure that counts
# them. Does nothing when there is none.
#   report_findings("<finding>\n<finding>\n" "layering")
function(report_findings findings check)
  if(NOT findings)
    return()
  endif()
  # One line per finding, as written: FATAL_ERROR alone would rewrap them.
  string(REGEX REPLACE "\n$" "" findings "${findings}")
  string(REPLACE "\n" ";" findings "${findings}")
  foreach(finding IN LISTS findings)
    message(NOTICE "${finding}")
  endforeach()
  list(LENGTH findings count)
  message(FATAL_ERROR "The ${check} check failed: ${count} finding(s).")
endfunction()
