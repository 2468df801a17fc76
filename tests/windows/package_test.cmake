# The package as a map maker gets it: made from the build, unpacked into an empty folder, its
# SHA256SUMS checked, and physim.exe run there under Wine on every example it holds, which must
# print the example's expected output and what Linux physim prints, byte for byte.
#   cmake -DROOT=... -DDLL=... -DPHYSIM_EXE=... -DWINE=... -DLINUX_PHYSIM=... -DSTRIP=...
#         -DWORK=<folder> -P package_test.cmake
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/made" "${WORK}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${ROOT} -DDLL=${DLL} -DPHYSIM=${PHYSIM_EXE}
                        -DVERSION=test -DOUT=${WORK}/made -DSTRIP=${STRIP}
                        -P "${ROOT}/cmake/make_package.cmake"
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the package was not made:\n${errors}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${WORK}/made/phys-plugin-test.zip"
                WORKING_DIRECTORY "${WORK}/unpacked" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the zip does not unpack")
endif()
set(package "${WORK}/unpacked/phys-plugin-test")
foreach(part physics.dll physim.exe README.md THIRD-PARTY.txt SHA256SUMS docs/commands.md
        docs/in-the-game.md)
  if(NOT EXISTS "${package}/${part}")
    message(FATAL_ERROR "the package lacks ${part}")
  endif()
endforeach()
file(READ "${package}/THIRD-PARTY.txt" third_party)
foreach(part "ODE" "OPCODE" "Lua.org" "xxHash" "mingw-w64" "GCC RUNTIME LIBRARY EXCEPTION")
  string(FIND "${third_party}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "THIRD-PARTY.txt does not name ${part}")
  endif()
endforeach()

# Every line of SHA256SUMS holds, and it lists every file but itself.
file(STRINGS "${package}/SHA256SUMS" sums)
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${package}" "${package}/*")
list(REMOVE_ITEM files SHA256SUMS)
list(LENGTH files file_count)
list(LENGTH sums sum_count)
if(NOT file_count EQUAL sum_count)
  message(FATAL_ERROR "SHA256SUMS lists ${sum_count} files, the package holds ${file_count}")
endif()
foreach(line ${sums})
  string(REGEX MATCH "^([0-9a-f]+)  (.+)$" matched "${line}")
  file(SHA256 "${package}/${CMAKE_MATCH_2}" actual)
  if(NOT actual STREQUAL CMAKE_MATCH_1)
    message(FATAL_ERROR "SHA256SUMS: ${CMAKE_MATCH_2} does not match")
  endif()
endforeach()

file(GLOB examples "${package}/examples/*.phys" "${package}/examples/*.lua")
if(NOT examples)
  message(FATAL_ERROR "the package holds no examples")
endif()
foreach(script ${examples})
  get_filename_component(name "${script}" NAME_WE)
  get_filename_component(file "${script}" NAME)
  execute_process(COMMAND "${WINE}" "${package}/physim.exe" ${file}
                  WORKING_DIRECTORY "${package}/examples"
                  OUTPUT_VARIABLE windows ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "physim.exe failed on ${file} (${status}):\n${errors}")
  endif()
  file(READ "${package}/examples/${name}.expected" expected)
  if(NOT windows STREQUAL expected)
    file(WRITE "${WORK}/${name}.windows" "${windows}")
    execute_process(COMMAND diff -u "${package}/examples/${name}.expected" "${WORK}/${name}.windows"
                    OUTPUT_VARIABLE difference)
    message(FATAL_ERROR "physim.exe prints ${name} differently:\n${difference}")
  endif()
  if(EXISTS "${LINUX_PHYSIM}")
    file(MAKE_DIRECTORY "${WORK}/linux")
    execute_process(COMMAND "${LINUX_PHYSIM}" "${ROOT}/examples/${file}"
                    WORKING_DIRECTORY "${WORK}/linux" OUTPUT_VARIABLE linux)
    if(NOT windows STREQUAL linux)
      message(FATAL_ERROR "physim.exe and Linux physim print ${name} differently")
    endif()
  endif()
  message(STATUS "${name}: as expected")
endforeach()
