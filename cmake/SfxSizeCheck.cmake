# Fails the build when a self-extracting module is longer than LIMIT bytes, and removes
# it, so that a module the writers would refuse is never left in place looking built.
# Inputs: MODULE (the file), LIMIT.
cmake_minimum_required(VERSION 3.25)
file(SIZE ${MODULE} size)
if(size GREATER LIMIT)
  file(REMOVE ${MODULE})
  message(FATAL_ERROR "${MODULE} is ${size} bytes, over its limit of ${LIMIT}: the QOB "
                      "reader would not find the archive behind it")
endif()
message(STATUS "${MODULE}: ${size} bytes of ${LIMIT}")
