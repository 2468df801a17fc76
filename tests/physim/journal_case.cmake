# A script's run journaled and replayed: physim with PHYS_JOURNAL set must print the script's
# expected output (the journal changes nothing), and physim --replay of that journal must run
# clean and give the same world after every update (the same digests, trace and state).
#   cmake -DPHYSIM=... -DSCRIPT=... -DWORK=<folder> [-DREPLAYER=<program> -DWINE=...]
#         -P journal_case.cmake
# With REPLAYER (physim.exe) the replay runs through it under WINE instead.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(folder "${SCRIPT}" DIRECTORY)
string(REGEX REPLACE "\\.(phys|lua)$" ".expected" expected_file "${SCRIPT}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "PHYS_JOURNAL=${WORK}/match.journal"
                        "${PHYSIM}" --digest ${WORK}/run.digest --trace ${WORK}/run.csv
                        --state ${WORK}/run.state "${SCRIPT}"
                WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "physim with a journal failed (${status}):\n${err}")
endif()
if(EXISTS "${expected_file}")
  file(READ "${expected_file}" expected)
  if(NOT out STREQUAL expected)
    file(WRITE "${WORK}/journaled.out" "${out}")
    execute_process(COMMAND diff -u "${expected_file}" "${WORK}/journaled.out"
                    OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "with a journal the script prints otherwise:\n${difference}")
  endif()
endif()

if(DEFINED REPLAYER)
  set(replay "${WINE}" "${REPLAYER}")
else()
  set(replay "${PHYSIM}")
endif()
execute_process(COMMAND ${replay} --diagnostics=off --digest replay.digest --trace replay.csv
                        --state replay.state --replay match.journal
                WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE replayed ERROR_VARIABLE err
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay failed (${status}):\n${err}")
endif()
foreach(what digest csv state)
  file(READ "${WORK}/run.${what}" original)
  file(READ "${WORK}/replay.${what}" again)
  if(NOT original STREQUAL again)
    execute_process(COMMAND diff -u "run.${what}" "replay.${what}" WORKING_DIRECTORY "${WORK}"
                    OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "the replay's world differs from the run's (${what}):\n${difference}")
  endif()
endforeach()
