# The tree's C and C++ sources as clang-format, with the tree's .clang-format, writes them. ROOT is
# the tree (or the fixture of tests/format, whose one file is set out wrongly on purpose, to show
# the check failing). clang-format is looked up when the check runs; scripts/setup installs it.
cmake_policy(VERSION 3.25)
find_program(CLANG_FORMAT clang-format NO_CACHE)
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "no clang-format on the PATH: scripts/setup installs Debian's clang-format")
endif()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.c")
list(FILTER sources EXCLUDE REGEX "^(build|out)/|^tests/format/fixture/")
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources under ${ROOT}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${sources}
                WORKING_DIRECTORY "${ROOT}" RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+: error: code should be clang-formatted" lines "${errors}")
  list(TRANSFORM lines REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted" "")
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n  " files)
  message(FATAL_ERROR "not as clang-format writes them (clang-format -i FILE):\n  ${files}")
endif()
