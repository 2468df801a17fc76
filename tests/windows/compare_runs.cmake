# Runs one script through physim of the Linux build and through the Windows host program under Wine
# and compares what the two print on standard output (results and diagnostic lines), byte for byte.
# Without the Linux build's physim it stops with "no Linux physim", which the test takes as skipped.
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${PHYSIM}")
  message(FATAL_ERROR "no Linux physim at ${PHYSIM}: build the linux preset first")
endif()
# Both run in the build folder, where the pictures of the examples' @snapshot lines land, never in
# the source tree; files a script names (terrains) are found beside the script.
set(script_dir "${CMAKE_CURRENT_BINARY_DIR}")
execute_process(COMMAND "${PHYSIM}" "${SCRIPT}" WORKING_DIRECTORY "${script_dir}"
                OUTPUT_VARIABLE linux ERROR_VARIABLE linux_errors RESULT_VARIABLE linux_status)
execute_process(COMMAND "${WINE}" "${HOST}" "${SCRIPT}" WORKING_DIRECTORY "${script_dir}"
                OUTPUT_VARIABLE windows ERROR_VARIABLE windows_errors
                RESULT_VARIABLE windows_status)
if(NOT linux_status EQUAL windows_status)
  message(FATAL_ERROR "physim exits with ${linux_status}, phys_host with ${windows_status}:\n"
                      "${linux_errors}\n${windows_errors}")
endif()
if(NOT linux STREQUAL windows)
  get_filename_component(name "${SCRIPT}" NAME_WE)
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}.linux" "${linux}")
  file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}.windows" "${windows}")
  execute_process(COMMAND diff -u "${name}.linux" "${name}.windows"
                  WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the Linux and the Windows build print differently:\n${difference}")
endif()
