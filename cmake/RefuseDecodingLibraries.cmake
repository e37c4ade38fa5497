# Fails when the program at PROGRAM loads any audio decoding library, directly or through another
# library, when it starts. The decoder and everything it pulls in would be most of a start-up: the audio code
# loads it when it first decodes or encodes (src/Audio/internal/FFmpegLibrary.cpp), and a program that needs
# none never does.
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
