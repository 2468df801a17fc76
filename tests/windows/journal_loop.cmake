# The whole loop of a match: a scene run through phys_host.exe with Game.dll and the plug-in DLL
# under Wine, journaled by the DLL (PHYS_JOURNAL); the journal replayed by Linux physim and by
# physim.exe under Wine. Both replays must run clean and give the world of the original run after
# every update: the same digests as the DLL's run, and the same trace as Linux physim's run of the
# scene.
#   cmake -DHOST=phys_host.exe -DPHYSIM_EXE=physim.exe -DPHYSIM=<Linux physim> -DWINE=...
#         -DSCRIPT=... -DWORK=<folder> -P journal_loop.cmake
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${PHYSIM}")
  message(FATAL_ERROR "no Linux physim at ${PHYSIM}: build the linux preset first")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${WORK}" OUTPUT_QUIET
                  ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${errors}")
  endif()
endfunction()

run("the DLL's journaled run" "${CMAKE_COMMAND}" -E env "PHYS_JOURNAL=${WORK}/match.journal"
    "${WINE}" "${HOST}" --diagnostics=off --digest game.digest "${SCRIPT}")
run("Linux physim's run" "${PHYSIM}" --diagnostics=off --trace scene.csv "${SCRIPT}")
run("Linux physim's replay" "${PHYSIM}" --diagnostics=off --digest linux.digest
    --trace linux.csv --replay match.journal)
run("physim.exe's replay" "${WINE}" "${PHYSIM_EXE}" --diagnostics=off --digest windows.digest
    --trace windows.csv --replay match.journal)

function(same a b)
  file(READ "${WORK}/${a}" first)
  file(READ "${WORK}/${b}" second)
  if(NOT first STREQUAL second)
    execute_process(COMMAND diff -u "${a}" "${b}" WORKING_DIRECTORY "${WORK}"
                    OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "${a} and ${b} differ:\n${difference}")
  endif()
endfunction()
same(game.digest linux.digest)
same(game.digest windows.digest)
same(scene.csv linux.csv)
same(scene.csv windows.csv)
