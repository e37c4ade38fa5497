# Fails when the program at PROGRAM loads any audio decoding library, directly or through another
# library. The re-save process restores and saves packages only; loading the decoder and everything it
# pulls in would be most of its start-up.
#   cmake -DPROGRAM=<executable> -P RefuseDecodingLibraries.cmake
cmake_minimum_required(VERSION 3.25)

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PROGRAM}" RESOLVED_DEPENDENCIES_VAR resolved
     UNRESOLVED_DEPENDENCIES_VAR unresolved)
set(decoding ${resolved} ${unresolved})
list(FILTER decoding INCLUDE REGEX "/?lib(avformat|avcodec|avutil|swresample)[.]so")
if(decoding)
  list(JOIN decoding "\n  " names)
  message(FATAL_ERROR "${PROGRAM} loads audio decoding libraries:\n  ${names}")
endif()
