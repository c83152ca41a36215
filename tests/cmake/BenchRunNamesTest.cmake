# bench/run with a name that matches no benchmark prints no empty table and passes no
# run: it lists the benchmarks the build knows (build/bench/benchmarks.txt) and ends
# with status 1; a name that is no regular expression ends the same way.
#   cmake -DSOURCE_DIR=<project> -DBUILD_DIR=<build folder> -P BenchRunNamesTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR BUILD_DIR)
  if(NOT ${required})
    message(FATAL_ERROR "BenchRunNamesTest: ${required} is not set")
  endif()
endforeach()

file(STRINGS ${BUILD_DIR}/bench/benchmarks.txt programs)
list(LENGTH programs count)
if(count EQUAL 0)
  message(FATAL_ERROR "${BUILD_DIR}/bench/benchmarks.txt lists no benchmark")
endif()

foreach(name "NoSuchBenchmark" "(")
  execute_process(COMMAND ${SOURCE_DIR}/bench/run --build ${BUILD_DIR} "${name}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "bench/run ${name} ended with ${status}, not 1:\n${output}\n${errors}")
  endif()
  if(NOT output STREQUAL "")
    message(FATAL_ERROR "bench/run ${name} printed a table:\n${output}")
  endif()
endforeach()

# The unknown name: every known benchmark is listed by name.
execute_process(COMMAND ${SOURCE_DIR}/bench/run --build ${BUILD_DIR} NoSuchBenchmark ERROR_VARIABLE errors)
string(FIND "${errors}" "no benchmark matches 'NoSuchBenchmark'" at)
if(at LESS 0)
  message(FATAL_ERROR "bench/run NoSuchBenchmark did not say that nothing matches:\n${errors}")
endif()
foreach(program IN LISTS programs)
  get_filename_component(known ${program} NAME)
  string(FIND "${errors}" "\n  ${known}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "bench/run NoSuchBenchmark did not list ${known}:\n${errors}")
  endif()
endforeach()
message(STATUS "bench/run names the ${count} benchmarks for a name matching none")
