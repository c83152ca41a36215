# Registers a test program's tests with CTest, one entry per GoogleTest suite: the suite's
# tests run one after another in one process. Starting a test program costs about a
# tenth of a second of processor time (loading its libraries), which one process per
# test paid thousands of times.
#
# Read by the include file nuvato_suite_tests writes, when CTest starts and the list is
# older than the program. Variables: EXE, DIR (working folder), OUT (the file written),
# ENV (the entries' environment, a list), TIMEOUT_PER_TEST (seconds), and for the
# Turkish-locale run TR_FILTER (a GoogleTest filter), TR_ENV and TR_LABEL.

cmake_policy(VERSION 3.25)

# suite_tests_list(<filter> <out prefix>): lists the program's tests matching <filter>
# into <out prefix>_SUITES (in order) and <out prefix>_TESTS_<suite> (each suite's tests).
function(suite_tests_list filter prefix)
  set(args --gtest_list_tests)
  if(filter)
    list(APPEND args "--gtest_filter=${filter}")
  endif()
  execute_process(COMMAND "${EXE}" ${args} WORKING_DIRECTORY "${DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${result}):\n${output}\n${errors}")
  endif()
  # A value's or a type's description follows "  #"; it may hold any character.
  string(REGEX REPLACE "  #[^\n]*" "" output "${output}")
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "(^|/)DISABLED_")
        set(suite)
      endif()
    elseif(suite AND line MATCHES "^  ([^ ]+)$")
      set(test "${CMAKE_MATCH_1}")
      if(NOT test MATCHES "^DISABLED_")
        if(NOT suite IN_LIST suites)
          list(APPEND suites "${suite}")
          set(tests_${suite})
        endif()
        list(APPEND tests_${suite} "${suite}.${test}")
      endif()
    endif()
  endforeach()
  set(${prefix}_SUITES "${suites}" PARENT_SCOPE)
  foreach(suite IN LISTS suites)
    set(${prefix}_TESTS_${suite} "${tests_${suite}}" PARENT_SCOPE)
  endforeach()
endfunction()

# suite_entry(<name> <filter> <count> <environment> <labels>): the lines of one entry.
function(suite_entry name filter count environment labels out)
  math(EXPR timeout "${TIMEOUT_PER_TEST} + 30 * (${count} - 1)")
  set(text "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==])\n")
  string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] "
         "ENVIRONMENT [==[${environment}]==] TIMEOUT ${timeout}")
  if(labels)
    string(APPEND text " LABELS [==[${labels}]==]")
  endif()
  set(${out} "${text})\n" PARENT_SCOPE)
endfunction()

suite_tests_list("" all)
set(text "")
foreach(suite IN LISTS all_SUITES)
  list(LENGTH all_TESTS_${suite} count)
  suite_entry("${suite}" "${suite}.*" ${count} "${ENV}" "" entry)
  string(APPEND text "${entry}")
endforeach()
if(TR_FILTER)
  suite_tests_list("${TR_FILTER}" tr)
  foreach(suite IN LISTS tr_SUITES)
    list(LENGTH tr_TESTS_${suite} count)
    list(LENGTH all_TESTS_${suite} whole)
    if(count EQUAL whole)
      set(filter "${suite}.*")
    else()
      list(JOIN tr_TESTS_${suite} ":" filter)
    endif()
    suite_entry("${suite}.${TR_LABEL}" "${filter}" ${count} "${TR_ENV}" "${TR_LABEL}" entry)
    string(APPEND text "${entry}")
  endforeach()
endif()
file(WRITE "${OUT}" "${text}")
