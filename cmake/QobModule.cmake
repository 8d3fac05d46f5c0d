# Helpers that keep every module's build rule one line long.

set(QOB_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(QOB_WERROR)
  list(APPEND QOB_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports overlapping copies inside std::string's own code at -O2 (a false
  # positive of its value-range analysis); it says nothing about our code.
  list(APPEND QOB_WARNINGS -Wno-restrict)
endif()
set(QOB_ALL_MODULES "" CACHE INTERNAL "")
# ThreadSanitizer cannot be combined with QOB_SANITIZE; the test command builds only the
# threaded tests with it (label "threads").
option(QOB_TSAN "Build with ThreadSanitizer" OFF)

function(qob_apply_flags target)
  target_compile_options(${target} PRIVATE ${QOB_WARNINGS})
  if(QOB_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QOB_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(QOB_FUZZ)
    # Coverage for libFuzzer and the sanitizers in every module a fuzz target links.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# qob_module(<name> DEPS <module>...) builds every .cpp of the current folder into a
# static library named qob_<name>. Sources are globbed so that adding a file to a module
# needs no edit here.
function(qob_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_LIBS;GENERATED" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources AND NOT ARG_GENERATED)
    # A module whose first source has not been written yet: a name to link against.
    add_library(qob_${name} INTERFACE)
    target_include_directories(qob_${name} INTERFACE ${PROJECT_SOURCE_DIR})
    foreach(dep IN LISTS ARG_DEPS)
      target_link_libraries(qob_${name} INTERFACE qob_${dep})
    endforeach()
    set(QOB_ALL_MODULES ${QOB_ALL_MODULES} qob_${name} CACHE INTERNAL "")
    return()
  endif()
  add_library(qob_${name} STATIC ${sources} ${ARG_GENERATED})
  target_include_directories(qob_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(qob_${name} PUBLIC qob_${dep})
  endforeach()
  target_link_libraries(qob_${name} PUBLIC ${ARG_SYSTEM_LIBS})
  qob_apply_flags(qob_${name})
  if(QOB_SANITIZE)
    target_link_options(qob_${name} INTERFACE -fsanitize=address,undefined)
  endif()
  if(QOB_TSAN)
    target_link_options(qob_${name} INTERFACE -fsanitize=thread)
  endif()
  set(QOB_ALL_MODULES ${QOB_ALL_MODULES} qob_${name} CACHE INTERNAL "")
endfunction()

# qob_tests(<name> DEPS <module>...) builds every .cpp of the current test folder into
# one GoogleTest program and registers its tests with CTest.
function(qob_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${name} ${sources})
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(tests_${name} PRIVATE qob_${dep})
  endforeach()
  target_link_libraries(tests_${name} PRIVATE qob_testsupport GTest::gtest_main GTest::gmock)
  qob_apply_flags(tests_${name})
  gtest_discover_tests(tests_${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${name})
endfunction()
