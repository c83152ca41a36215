# Configures the project twice in a scratch build folder and fails when the second
# configure wrote any generated file again (a new modification time), added one or removed
# one: a file written again makes what is built from it out of date, so every configure
# would recompile and relink, even under a test run going on in the same build.
#   cmake -DSOURCE_DIR=<project> -DBINARY_DIR=<scratch folder> -DGENERATOR=<generator>
#         [-DBUILD_TYPE=<type>] -P ConfigureTwiceTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR BINARY_DIR GENERATOR)
  if(NOT ${required})
    message(FATAL_ERROR "ConfigureTwiceTest: ${required} is not set")
  endif()
endforeach()

# What CMake and the build tool keep for themselves, not read by any build step: CMake's
# cache and its state under CMakeFiles/, Ninja's manifest and log, the Makefile
# generator's makefiles (it writes the top one again on every configure; make reads it
# but no target depends on it), and the test lists that CMake's GoogleTest module writes
# on every configure (CTest reads them, the build does not).
set(own_files_pattern "(^|/)CMakeFiles/|^CMakeCache\\.txt$|^build\\.ninja$|^\\.ninja_|(^|/)Makefile$|\\[[0-9]+\\]_include\\.cmake$")

function(configure_once)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
                          -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring failed (${status}):\n${output}")
  endif()
endfunction()

# generated_file_times(<out>): "file|time" for every generated file of the scratch folder.
function(generated_file_times out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${BINARY_DIR} ${BINARY_DIR}/*)
  set(times)
  foreach(file ${files})
    if(NOT file MATCHES "${own_files_pattern}")
      file(TIMESTAMP ${BINARY_DIR}/${file} time "%Y-%m-%d %H:%M:%S.%f" UTC)
      list(APPEND times "${file}|${time}")
    endif()
  endforeach()
  list(SORT times)
  set(${out} ${times} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${BINARY_DIR})
configure_once()
generated_file_times(before)
list(LENGTH before count)
if(count EQUAL 0)
  message(FATAL_ERROR "the first configure left no generated file in ${BINARY_DIR}")
endif()
configure_once()
generated_file_times(after)

set(changed ${before})
list(REMOVE_ITEM changed ${after})
set(added ${after})
list(REMOVE_ITEM added ${before})
if(changed OR added)
  list(JOIN changed "\n  " changed_text)
  list(JOIN added "\n  " added_text)
  message(FATAL_ERROR "configuring again changed generated files.\n"
                      "Before:\n  ${changed_text}\nAfter:\n  ${added_text}")
endif()
message(STATUS "${count} generated files kept their times")
file(REMOVE_RECURSE ${BINARY_DIR})
