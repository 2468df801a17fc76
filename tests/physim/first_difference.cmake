# Two runs that part at a known update and body: physim --state and --digest of both, then
# physim --first-difference over each pair must name the sixth update and body 3, and over a
# file and itself nothing.
#   cmake -DPHYSIM=physim -DSCRIPTS=folder -DOUT=folder -P first_difference.cmake
file(MAKE_DIRECTORY "${OUT}")
foreach(run steady parted)
  execute_process(COMMAND "${PHYSIM}" --diagnostics=off --state "${OUT}/${run}.state"
                          --digest "${OUT}/${run}.digest" "${SCRIPTS}/${run}.phys"
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "physim ${run}.phys: ${status}\n${err}")
  endif()
endforeach()

# first_difference(KIND STATUS EXPECTED A B): the output of --first-difference A B must match.
function(first_difference kind status expected a b)
  execute_process(COMMAND "${PHYSIM}" --first-difference "${a}" "${b}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE got)
  if(NOT got EQUAL status)
    message(FATAL_ERROR "${kind}: exit status ${got}, not ${status}\n${out}${err}")
  endif()
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "${kind}: the output does not match '${expected}':\n${out}")
  endif()
  message(STATUS "${kind}:\n${out}")
endfunction()

# Box 3 is the third body of the world's list (its key 2): only it has moved otherwise.
first_difference(state 1
  "^first difference after update 6\n  body 2 \\(id 3\\): last_finite_position [^\n]*; position [^\n]*; linear_vel [^\n]*\n$"
  "${OUT}/steady.state" "${OUT}/parted.state")
first_difference(digest 1 "^first difference after update 6: digest [0-9a-f]+ against [0-9a-f]+\n$"
  "${OUT}/steady.digest" "${OUT}/parted.digest")
first_difference(same 0 "^$" "${OUT}/steady.state" "${OUT}/steady.state")
