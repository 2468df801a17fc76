# Fails when a linked program or DLL holds a fused multiply-add (FMA3 or FMA4): one would give
# other results than the SSE2 multiply and add of every other build, and a match would part.
# Linked code is checked rather than objects, which may hold compiler bytecode once link-time
# optimisation is on.
#   cmake -DOBJDUMP=objdump -DFILES="a;b;c" -P check_no_fma.cmake
foreach(file IN LISTS FILES)
  execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
                  OUTPUT_VARIABLE code RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}: ${error}")
  endif()
  string(REGEX MATCHALL "[^\n]*[ \t]vfn?m(add|sub)[a-z0-9]*[ \t][^\n]*" found "${code}")
  list(LENGTH found count)
  if(count GREATER 0)
    list(GET found 0 first)
    string(STRIP "${first}" first)
    list(APPEND faults "${file}: ${count} fused multiply-adds, the first: ${first}")
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n" faults)
  message(FATAL_ERROR "${faults}")
endif()
list(LENGTH FILES checked)
message(STATUS "no fused multiply-add in ${checked} files")
