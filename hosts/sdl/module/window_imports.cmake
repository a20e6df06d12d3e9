# Writes what the window module MODULE leaves for the executable to define: its undefined C++
# symbols (the program's, the shell's and the C++ run-time's), as a linker script IMPORTS_SCRIPT
# that makes the executable's link take them in, and a dynamic list EXPORTS_LIST that exports
# them. The files are rewritten only when their contents change, so that an unchanged module
# does not relink the executable.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(symbols)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" symbol "${line}")
  # A name with a version (malloc@GLIBC_2.2.5, _Unwind_Resume@GCC_3.0) was found in a system
  # library when the module was linked; the C++ names and the C++ ABI are the executable's.
  if(symbol MATCHES "@" OR
     NOT symbol MATCHES "^(_Z|__cxa_|__gxx_|__dynamic_cast$)")
    continue()
  endif()
  list(APPEND symbols ${symbol})
endforeach()
list(SORT symbols)
if(NOT symbols)
  message(FATAL_ERROR "${MODULE} takes nothing from the executable: it has its own program")
endif()
list(JOIN symbols " " extern_names)
list(JOIN symbols ";\n  " export_names)
foreach(kind IMPORTS_SCRIPT EXPORTS_LIST)
  if(kind STREQUAL "IMPORTS_SCRIPT")
    set(text "EXTERN(${extern_names})\n")
  else()
    set(text "{\n  ${export_names};\n};\n")
  endif()
  set(path ${${kind}})
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endforeach()
