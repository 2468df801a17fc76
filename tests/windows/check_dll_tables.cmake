# Checks the plug-in DLL's tables with objdump: no exported name; imports from KERNEL32 and msvcrt
# only (the C++ runtime is linked in), and none that installs a vectored exception handler in the
# game; no symbol table (the DLL ships stripped); and no symbol of winpthread, which the win32
# thread model keeps out, looked for in UNSTRIPPED (the same DLL before stripping) when given.
# Every fault found is reported, then the check fails.
cmake_policy(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p -t "${DLL}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
set(symbols_dump "${dump}")
if(UNSTRIPPED)
  execute_process(COMMAND "${OBJDUMP}" -t "${UNSTRIPPED}" OUTPUT_VARIABLE symbols_dump
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${UNSTRIPPED}")
  endif()
endif()

set(allowed_dlls kernel32.dll msvcrt.dll)
set(forbidden_imports AddVectoredExceptionHandler AddVectoredContinueHandler
    RemoveVectoredExceptionHandler RemoveVectoredContinueHandler)

# objdump lists each imported DLL as "DLL Name: X", then "vma: Hint/Ord Member-Name Bound-To" and
# one "\t<vma>\t <hint>  <name>" line per imported function.
string(REGEX MATCHALL "\tDLL Name: [^\n]+\n\tvma:[^\n]*(\n\t[0-9a-f]+\t +[0-9]+ +[^\n]+)*" imports
       "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no import table found in ${DLL}")
endif()
set(faults "")
foreach(entry ${imports})
  string(REGEX MATCH "DLL Name: ([^\n]+)" _ "${entry}")
  string(STRIP "${CMAKE_MATCH_1}" dll)
  string(TOLOWER "${dll}" dll)
  string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+ +[^\n]+" lines "${entry}")
  set(functions "")
  foreach(line ${lines})
    string(REGEX REPLACE "^\n\t[0-9a-f]+\t +[0-9]+ +" "" name "${line}")
    list(APPEND functions "${name}")
  endforeach()
  if(NOT dll IN_LIST allowed_dlls)
    list(APPEND faults "imports ${dll}, which is neither KERNEL32 nor msvcrt")
  endif()
  foreach(name ${functions})
    if(name IN_LIST forbidden_imports)
      list(APPEND faults "imports ${name}, which puts an exception handler in the process")
    endif()
  endforeach()
endforeach()

# objdump lists a COFF symbol table as "[  N](sec ...) ... name", one entry a line.
string(REGEX MATCHALL "\n\\[ *[0-9]+\\]\\(sec" symbol_entries "${dump}")
list(LENGTH symbol_entries symbol_count)
if(symbol_count GREATER 0)
  list(APPEND faults "keeps its symbol table: ${symbol_count} entries")
endif()

# Symbols of the threading library, named pthread_* with the decoration's leading underscores.
string(REGEX MATCHALL "0x[0-9a-f]+ _*(pthread_|winpthread)[^\n]*" threading "${symbols_dump}")
if(threading)
  list(GET threading 0 first)
  list(APPEND faults "holds winpthread: ${first}")
endif()

# objdump lists each exported name under "[Ordinal/Name Pointer] Table" as "[   N] name".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" names_at)
if(NOT names_at EQUAL -1)
  string(SUBSTRING "${dump}" ${names_at} -1 names)
  string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" exported "${names}")
  list(LENGTH exported count)
  if(count GREATER 0)
    list(APPEND faults "exports ${count} names:${exported}")
  endif()
endif()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${DLL}:\n${text}")
endif()
