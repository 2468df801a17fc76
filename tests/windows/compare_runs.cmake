# Runs one script through physim of the Linux build and through the Windows host program under Wine
# and compares what the two print, byte for byte: standard output with the diagnostic lines among
# the results, then, with --diagnostics=stderr, standard output and standard error apart (each
# runner's summary line at the end of standard error, which names the runner and the wall time,
# left out), and the world's digest after every update (--digest).
# Without the Linux build's physim it stops with "no Linux physim", which the test takes as skipped.
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${PHYSIM}")
  message(FATAL_ERROR "no Linux physim at ${PHYSIM}: build the linux preset first")
endif()
get_filename_component(name "${SCRIPT}" NAME_WE)
# Both run in a folder of the build, where the pictures of @snapshot lines go (files that the
# script reads are found beside the script).
get_filename_component(folder "${SCRIPT}" DIRECTORY)
get_filename_component(folder "${folder}" NAME)
# One folder for each Windows program, so that the runs of phys_host.exe and physim.exe on the
# same script do not meet.
get_filename_component(host_name "${HOST}" NAME_WE)
set(run_dir "${CMAKE_CURRENT_BINARY_DIR}/same_as_linux/${host_name}/${folder}/${name}")
file(MAKE_DIRECTORY "${run_dir}")

# Fails with a diff when `linux` and `windows` differ; `what` names the stream.
function(compare what linux windows)
  if(NOT linux STREQUAL windows)
    file(WRITE "${run_dir}/${name}.${what}.linux" "${linux}")
    file(WRITE "${run_dir}/${name}.${what}.windows" "${windows}")
    execute_process(COMMAND diff -u "${name}.${what}.linux" "${name}.${what}.windows"
                    WORKING_DIRECTORY "${run_dir}" OUTPUT_VARIABLE difference)
    file(TIMESTAMP "${PHYSIM}" built "%Y-%m-%d %H:%M:%S")
    message(FATAL_ERROR "the Linux and the Windows build print differently (${what}); the Linux "
                        "side is ${PHYSIM}, built ${built}; if the sources changed since, build the "
                        "linux preset and run again\n${difference}")
  endif()
endfunction()

foreach(diagnostics stdout stderr)
  execute_process(COMMAND "${PHYSIM}" --diagnostics=${diagnostics} --digest linux.digest "${SCRIPT}"
                  WORKING_DIRECTORY "${run_dir}"
                  OUTPUT_VARIABLE linux ERROR_VARIABLE linux_errors RESULT_VARIABLE linux_status)
  execute_process(COMMAND "${WINE}" "${HOST}" --diagnostics=${diagnostics} --digest windows.digest
                          "${SCRIPT}"
                  WORKING_DIRECTORY "${run_dir}"
                  OUTPUT_VARIABLE windows ERROR_VARIABLE windows_errors
                  RESULT_VARIABLE windows_status)
  if(NOT linux_status EQUAL windows_status)
    message(FATAL_ERROR "physim exits with ${linux_status}, ${host_name} with ${windows_status}:\n"
                        "${linux_errors}\n${windows_errors}")
  endif()
  compare("${diagnostics}-run.stdout" "${linux}" "${windows}")
  if(diagnostics STREQUAL "stderr")
    string(REGEX REPLACE "physim: [^\n]*\n$" "" linux_errors "${linux_errors}")
    string(REGEX REPLACE "(phys_host|physim): [^\n]*\n$" "" windows_errors "${windows_errors}")
    compare("${diagnostics}-run.stderr" "${linux_errors}" "${windows_errors}")
  endif()
  file(READ "${run_dir}/linux.digest" linux)
  file(READ "${run_dir}/windows.digest" windows)
  compare("${diagnostics}-run.digest" "${linux}" "${windows}")
endforeach()
