# Runs one of the page's tests, TEST (a node script), with ARGS (a |-separated list); node and
# chromium are looked up when the test runs, so that a machine set up after configuring finds
# them. The script gets chromium's path in PHYS_CHROMIUM and the page's npm packages in NODE_PATH.
cmake_policy(VERSION 3.25)
find_program(node node)
if(NOT node)
  message(FATAL_ERROR "no node: scripts/setup installs Debian's nodejs")
endif()
find_program(chromium chromium)
if(chromium)
  set(ENV{PHYS_CHROMIUM} "${chromium}")
endif()
set(ENV{NODE_PATH} "${NPM_MODULES}")
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${node}" "${TEST}" ${args} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST} failed (${status})")
endif()
