# Runs one script through RUNNER (physim, or the Windows host program under Wine) and compares what
# it prints with the script's .expected file, byte for byte. Extra arguments come in RUNNER_ARGS.
string(REGEX REPLACE "\\.phys$" ".expected" expected_file "${SCRIPT}")
separate_arguments(runner_args UNIX_COMMAND "${RUNNER_ARGS}")
execute_process(COMMAND ${RUNNER} ${runner_args} "${SCRIPT}"
                OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RUNNER} failed (${status}):\n${errors}")
endif()
file(READ "${expected_file}" expected)
if(NOT actual STREQUAL expected)
  string(REGEX REPLACE "\\.phys$" ".actual" actual_file "${SCRIPT}")
  get_filename_component(actual_name "${actual_file}" NAME)
  set(actual_path "${CMAKE_CURRENT_BINARY_DIR}/${actual_name}")
  file(WRITE "${actual_path}" "${actual}")
  execute_process(COMMAND diff -u "${expected_file}" "${actual_path}" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "output differs from ${expected_file}:\n${difference}")
endif()
