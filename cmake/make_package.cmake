# Lays out the map makers' package and zips it: physics.dll, physim.exe, the README, the docs, the
# examples with their expected outputs, THIRD-PARTY.txt with the licence of every third-party part
# that the two programs carry, and SHA256SUMS over all of it.
#   cmake -DROOT=<tree> -DDLL=<physics.dll> -DPHYSIM=<physim.exe> -DVERSION=<version>
#         -DOUT=<folder> [-DSTRIP=<strip program>] -P make_package.cmake
# writes OUT/phys-plugin-VERSION.zip (and leaves the laid-out folder beside it).
cmake_policy(VERSION 3.25)
foreach(variable ROOT DLL PHYSIM VERSION OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_package.cmake needs -D${variable}=...")
  endif()
endforeach()

set(name "phys-plugin-${VERSION}")
set(stage "${OUT}/${name}")
file(REMOVE_RECURSE "${stage}" "${OUT}/${name}.zip")
file(MAKE_DIRECTORY "${stage}/docs" "${stage}/examples")

file(COPY "${DLL}" "${PHYSIM}" DESTINATION "${stage}")
# The programs without their symbol tables (physics.dll comes stripped already; the build keeps
# physim.exe as linked and physics.unstripped.dll, for debugging).
if(STRIP)
  foreach(program "${DLL}" "${PHYSIM}")
    get_filename_component(program_name "${program}" NAME)
    execute_process(COMMAND "${STRIP}" --strip-all "${stage}/${program_name}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${STRIP} failed on ${program_name}")
    endif()
  endforeach()
endif()
file(COPY "${ROOT}/README.md" DESTINATION "${stage}")
file(GLOB docs "${ROOT}/docs/*.md" "${ROOT}/docs/*.png")
file(COPY ${docs} DESTINATION "${stage}/docs")
# The examples as they are in the tree: scripts, their expected outputs and the files they read.
file(GLOB examples LIST_DIRECTORIES false "${ROOT}/examples/*")
file(COPY ${examples} DESTINATION "${stage}/examples")

# THIRD-PARTY.txt: each part, what of it ships, and its licence text as its source gives it.
set(deps "${ROOT}/build/deps/src")
set(third_party "Third-party parts of physics.dll and physim.exe\n\n")
# part_licence(TITLE WHAT FILE): appends one section, or fails when the licence text is missing (the
# package is never made without it).
function(part_licence title what file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "the licence of ${title} is missing: ${file} (run scripts/setup)")
  endif()
  file(READ "${file}" text)
  string(REPEAT "=" 78 rule)
  set(third_party "${third_party}${rule}\n${title}\n${what}\n${rule}\n\n${text}\n" PARENT_SCOPE)
endfunction()
part_licence("ODE, the Open Dynamics Engine 0.16.2"
  "Linked into both programs, with the patches of patches/ode. ODE may be used under the BSD\nlicence below (or, at your choice, the GNU LGPL 2.1 of its LICENSE.TXT)."
  "${deps}/ode/LICENSE-BSD.TXT")
part_licence("OPCODE 1.3 (inside ODE)" "ODE's trimesh collider, linked in with ODE."
  "${deps}/ode/OPCODE/COPYING")
# Lua's licence is the last comment of lua.h.
file(READ "${deps}/lua/src/lua.h" lua_header)
string(FIND "${lua_header}" "* Copyright (C) 1994" lua_start)
if(lua_start EQUAL -1)
  message(FATAL_ERROR "the licence of Lua is missing: ${deps}/lua/src/lua.h (run scripts/setup)")
endif()
string(SUBSTRING "${lua_header}" ${lua_start} -1 lua_licence)
string(FIND "${lua_licence}" "*****" lua_end)
string(SUBSTRING "${lua_licence}" 0 ${lua_end} lua_licence)
file(WRITE "${OUT}/lua-licence.txt" "${lua_licence}")
part_licence("Lua 5.4.4" "physim.exe runs Lua scenes with it, with the patches of patches/lua."
  "${OUT}/lua-licence.txt")
file(REMOVE "${OUT}/lua-licence.txt")
# xxHash is used header-only; its licence is the header's first comment.
file(STRINGS /usr/include/xxhash.h xxhash_head LIMIT_COUNT 40)
list(FIND xxhash_head " */" end)
if(end EQUAL -1)
  message(FATAL_ERROR "the licence comment of xxhash.h is not where it is expected")
endif()
list(SUBLIST xxhash_head 0 ${end} xxhash_licence)
list(JOIN xxhash_licence "\n" xxhash_text)
file(WRITE "${OUT}/xxhash-licence.txt" "${xxhash_text}\n")
part_licence("xxHash" "The world digest's hash, compiled in from its header."
  "${OUT}/xxhash-licence.txt")
file(REMOVE "${OUT}/xxhash-licence.txt")
part_licence("The mingw-w64 runtime" "Start-up code and parts of the C runtime linked into both programs."
  /usr/share/doc/mingw-w64-common/copyright)
part_licence("The GCC runtime libraries (libgcc, libstdc++) and the GCC Runtime Library Exception"
  "Linked in statically; the exception lets both programs be shipped under any terms."
  /usr/share/doc/gcc-mingw-w64-base/copyright)
file(WRITE "${stage}/THIRD-PARTY.txt" "${third_party}")

# SHA256SUMS, in the form sha256sum -c reads, over every file in sorted order.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}" "${stage}/*")
list(SORT files)
set(sums "")
foreach(file ${files})
  file(SHA256 "${stage}/${file}" sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${stage}/SHA256SUMS" "${sums}")

# One folder in the zip, named like the zip, its files with one fixed time.
file(GLOB_RECURSE all LIST_DIRECTORIES false RELATIVE "${OUT}" "${stage}/*")
list(SORT all)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${name}.zip" --format=zip
                        "--mtime=2000-01-01 00:00:00 UTC" -- ${all}
                WORKING_DIRECTORY "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUT}/${name}.zip")
endif()
message(STATUS "${OUT}/${name}.zip")
