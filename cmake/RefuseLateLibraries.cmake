# Fails when the program at PROGRAM loads, directly or through another library, when it starts, a library that
# the program opens only when it first needs it (src/Foundation/LateLibrary.h): audio decoding (FFmpeg), the
# audio devices (Qt Multimedia), the PDF reader (poppler), the lyric sheets' writers (cairo, Pango, libzip) or
# the cloud client's network and realtime sockets (Qt Network, Qt WebSockets).
# Each, with everything it pulls in, would be a good part of every start, and a run that needs none never loads
# them.
#   cmake -DPROGRAM=<executable> -P RefuseLateLibraries.cmake
cmake_minimum_required(VERSION 3.25)

file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PROGRAM}" RESOLVED_DEPENDENCIES_VAR resolved
     UNRESOLVED_DEPENDENCIES_VAR unresolved)
set(late ${resolved} ${unresolved})
list(FILTER late INCLUDE REGEX "/?lib(avformat|avcodec|avutil|swresample|Qt6Multimedia|poppler(-cpp)?|cairo|pango(cairo|ft2)?-1[.]0|zip|Qt6Network|Qt6WebSockets)[.]so")
if(late)
  list(JOIN late "\n  " names)
  message(FATAL_ERROR "${PROGRAM} loads at start libraries it should open when it first needs them:\n  ${names}")
endif()
