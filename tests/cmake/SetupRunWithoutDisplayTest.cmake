# "./setup.sh run" without a display says so at once, before it installs or builds
# anything: run in a folder holding only setup.sh (a clone with no build folder), it must
# end within 10 s with status 2 and its message, and make no build folder.
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch folder> -P SetupRunWithoutDisplayTest.cmake
cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE_DIR WORK_DIR)
  if(NOT ${required})
    message(FATAL_ERROR "SetupRunWithoutDisplayTest: ${required} is not set")
  endif()
endforeach()

foreach(arguments "run" "run;wine")
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  file(COPY ${SOURCE_DIR}/setup.sh DESTINATION ${WORK_DIR})
  execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ${WORK_DIR}/setup.sh ${arguments}
                  TIMEOUT 10 RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE ";" " " shown "${arguments}")
  if(NOT status STREQUAL "2")
    message(FATAL_ERROR "setup.sh ${shown} without a display ended with \"${status}\", not 2:\n${output}\n${errors}")
  endif()
  foreach(said "There is no display here (DISPLAY is not set)." "xvfb-run -a ./setup.sh run")
    string(FIND "${errors}" "${said}" at)
    if(at LESS 0)
      message(FATAL_ERROR "setup.sh ${shown} without a display did not say \"${said}\":\n${errors}")
    endif()
  endforeach()
  if(EXISTS ${WORK_DIR}/build)
    message(FATAL_ERROR "setup.sh ${shown} made a build folder before saying there is no display")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "setup.sh run without a display says so at once")
