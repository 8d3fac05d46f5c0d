# qob_qt_tests(<name> DEPS <target>...) builds every .cpp of the current test folder into
# one Qt Test program and registers it with CTest under the label "gui". The tests run on
# the offscreen platform, so they need no display.
function(qob_qt_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(tests_${name} ${sources})
  set_target_properties(tests_${name} PROPERTIES AUTOMOC ON)
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(tests_${name} PRIVATE ${ARG_DEPS} Qt6::Test)
  qob_apply_flags(tests_${name})
  add_test(NAME ${name} COMMAND tests_${name})
  set_tests_properties(${name} PROPERTIES LABELS gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
