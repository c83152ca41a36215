# Runs the test-selecting examples of README.md and CONTRIBUTING.md against a finished
# build and fails when one of them selects no test: a CTest filter (-R, -L) that matches
# no entry prints "No tests were found" and a GoogleTest filter that matches nothing
# reports "0 tests ... PASSED", both easy to take for a pass.
#   cmake -DSOURCE_DIR=<project> -DBUILD_DIR=<build folder> -DCTEST=<ctest program>
#         -P DocumentedTestCommandsTest.cmake
# The documents write the build folder as "build".
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR BUILD_DIR CTEST)
  if(NOT ${required})
    message(FATAL_ERROR "DocumentedTestCommandsTest: ${required} is not set")
  endif()
endforeach()

set(examples 0)
set(failures "")

# selection_of(<command> <pattern> <what out> <filter out>): the two parts <pattern>
# takes out of an example, the second (the filter) as a shell reads it, without quotes.
function(selection_of command pattern what_out filter_out)
  string(REGEX MATCH "${pattern}" selection "${command}")
  set(what "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "^'(.*)'$" "\\1" value "${value}")
  string(REGEX REPLACE "^\"(.*)\"$" "\\1" value "${value}")
  set(${what_out} "${what}" PARENT_SCOPE)
  set(${filter_out} "${value}" PARENT_SCOPE)
endfunction()

set(filter_pattern "('[^']+'|\"[^\"]+\"|[^ `'\"]+)")

foreach(document README.md CONTRIBUTING.md)
  file(STRINGS ${SOURCE_DIR}/${document} lines)
  foreach(line IN LISTS lines)
    # ctest ... -R <regex> / -L <label>, within one line (a code line or `...`).
    string(REGEX MATCHALL "ctest [^`#]*-[RL] +${filter_pattern}" commands "${line}")
    foreach(command IN LISTS commands)
      selection_of("${command}" "-([RL]) +${filter_pattern}$" option filter)
      math(EXPR examples "${examples} + 1")
      execute_process(COMMAND ${CTEST} --test-dir ${BUILD_DIR} -N -${option} "${filter}"
                      OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
      string(REGEX MATCH "Total Tests: ([0-9]+)" total "${output}")
      if(NOT status EQUAL 0 OR NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 EQUAL 0)
        string(APPEND failures "\n  ${document}: \"${command}\" selects no CTest entry")
      endif()
    endforeach()
    # build/tests/.../<folder>_tests ... --gtest_filter=<filter>, within one line.
    string(REGEX MATCHALL "build/tests/[^ `]+_tests [^`]*--gtest_filter=${filter_pattern}" commands "${line}")
    foreach(command IN LISTS commands)
      selection_of("${command}" "^build/(tests/[^ `]+_tests) .*--gtest_filter=${filter_pattern}$" program filter)
      set(program "${BUILD_DIR}/${program}")
      math(EXPR examples "${examples} + 1")
      if(NOT EXISTS "${program}")
        string(APPEND failures "\n  ${document}: \"${command}\": no program ${program}")
        continue()
      endif()
      execute_process(COMMAND ${program} --gtest_list_tests "--gtest_filter=${filter}"
                      OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
      string(REGEX MATCHALL "\n  [^ \n]+" tests "\n${output}")
      list(LENGTH tests count)
      if(NOT status EQUAL 0 OR count EQUAL 0)
        string(APPEND failures "\n  ${document}: \"${command}\" selects no test")
      else()
        message(STATUS "${document}: ${filter} selects ${count} tests")
      endif()
    endforeach()
  endforeach()
endforeach()

if(examples EQUAL 0)
  message(FATAL_ERROR "found no test-selecting example in README.md or CONTRIBUTING.md")
endif()
if(failures)
  message(FATAL_ERROR "examples that select nothing:${failures}")
endif()
message(STATUS "${examples} examples each select at least one test")
