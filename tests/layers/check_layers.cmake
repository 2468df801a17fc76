# Fails when a source of a layer includes a header of a layer above it, or when the portable core
# includes <windows.h>. The layers, from the top: entry, command, binding, physics, protocol, then
# the two leaves host and text. Only the Windows entry (entry/dll_main.cpp) may include
# platform/detours, and only it and the Windows host program (tools/windows_host) <windows.h>.
# The rooms of tools/ (tools/ROOM/) may include the plug-in's layers and only the rooms and
# platform pieces named for them below: a picture does not reach into the runner, the runner not
# into the Windows host.
#   cmake -DROOT=<tree> -P check_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_layers.cmake")
endif()

set(below_text "")
set(below_host "")
set(below_protocol host text)
set(below_physics protocol host text)
set(below_binding physics protocol host text)
set(below_command binding physics protocol host text)
set(below_entry command binding physics protocol host text)
set(layers entry command binding physics protocol host text)

set(core entry command binding physics protocol host text)
set(below_tools_script ${core} platform)
set(below_tools_picture ${core})
set(below_tools_physim ${core} platform tools_script tools_picture)
set(below_tools_windows_host ${core} platform tools_script)
set(below_tools_reference ${core})
set(below_tools_print_check text)
set(rooms tools_script tools_picture tools_physim tools_windows_host tools_reference
    tools_print_check)

set(faults "")
set(checked 0)
# tools/ holds rooms only.
file(GLOB loose LIST_DIRECTORIES false "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp")
foreach(source ${loose})
  file(RELATIVE_PATH name "${ROOT}" "${source}")
  list(APPEND faults "${name}: a source in tools/ outside its rooms")
endforeach()

foreach(layer ${layers} ${rooms})
  string(REPLACE "tools_" "tools/" folder "${layer}")
  file(GLOB_RECURSE sources LIST_DIRECTORIES false "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source ${sources})
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${includes})
      math(EXPR checked "${checked} + 1")
      if(line MATCHES "<windows\\.h>" AND NOT name STREQUAL "entry/dll_main.cpp"
         AND NOT layer STREQUAL "tools_windows_host")
        list(APPEND faults "${name}: <windows.h> outside the Windows entry")
      endif()
      if(NOT line MATCHES "\"([a-z_]+)/")
        continue()
      endif()
      set(target "${CMAKE_MATCH_1}")
      if(target STREQUAL "tools" AND line MATCHES "\"tools/([a-z_]+)/")
        set(target "tools_${CMAKE_MATCH_1}")
      endif()
      if(target STREQUAL layer)
        continue()
      endif()
      if(target STREQUAL "platform" AND name STREQUAL "entry/dll_main.cpp"
         AND line MATCHES "\"platform/detours/")
        continue()
      endif()
      list(FIND below_${layer} "${target}" at)
      if(at EQUAL -1)
        string(STRIP "${line}" line)
        string(REPLACE "tools_" "tools/" target_folder "${target}")
        list(APPEND faults "${name}: ${line} reaches ${target_folder}/, which is not below ${folder}/")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes that run against the layers:\n  ${text}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no includes found under ${ROOT}")
endif()
message(STATUS "${checked} includes follow the layers")
