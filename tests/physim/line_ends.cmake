# A script saved with CR LF line ends, with a UTF-8 byte-order mark, and with both, must print
# what the script itself prints: its expected output. The copies lie in a folder of the build
# together with the files the script reads beside it (FILES), and run from there.
get_filename_component(name "${SCRIPT}" NAME_WE)
string(REGEX REPLACE "\\.phys$" ".expected" expected_file "${SCRIPT}")
file(READ "${expected_file}" expected)
file(READ "${SCRIPT}" text)
set(dir "${CMAKE_CURRENT_BINARY_DIR}/line_ends/${name}")
file(MAKE_DIRECTORY "${dir}")
foreach(extra ${FILES})
  file(COPY "${extra}" DESTINATION "${dir}")
endforeach()
string(REPLACE "\n" "\r\n" crlf "${text}")
string(ASCII 239 187 191 bom)
set(variants crlf bom bom_crlf)
set(text_crlf "${crlf}")
set(text_bom "${bom}${text}")
set(text_bom_crlf "${bom}${crlf}")
foreach(variant ${variants})
  file(WRITE "${dir}/${name}_${variant}.phys" "${text_${variant}}")
  execute_process(COMMAND "${RUNNER}" "${name}_${variant}.phys" WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE actual ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT actual STREQUAL expected)
    file(WRITE "${dir}/${name}_${variant}.actual" "${actual}")
    message(FATAL_ERROR "the ${variant} copy prints otherwise (status ${status}); see "
                        "${dir}/${name}_${variant}.actual\n${errors}")
  endif()
endforeach()
