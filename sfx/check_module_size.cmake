# Fails (and removes the module) when the module MODULE is longer than LIMIT bytes.
file(SIZE ${MODULE} size)
if(size GREATER LIMIT)
  file(REMOVE ${MODULE})
  message(FATAL_ERROR "${MODULE} has ${size} bytes; a module may have at most ${LIMIT} bytes, "
                      "or the archive behind it is not found")
endif()
message(STATUS "${MODULE}: ${size} of ${LIMIT} bytes")
