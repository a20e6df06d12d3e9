# The browser build's toolchain: emscripten's own CMake toolchain file, wherever emscripten is
# installed. Looked for through EMSDK (an emsdk checkout), EMSCRIPTEN (its root), em-config and
# emcc on PATH, then Debian's place.
# Run as a script (cmake -P cmake/emscripten.cmake) it prints the file it found, or fails saying
# where it looked.

set(_vellumar_emscripten_tail cmake/Modules/Platform/Emscripten.cmake)

function(_vellumar_find_emscripten out)
  set(roots)
  if(DEFINED ENV{EMSDK} AND NOT "$ENV{EMSDK}" STREQUAL "")
    list(APPEND roots "$ENV{EMSDK}/upstream/emscripten")
  endif()
  if(DEFINED ENV{EMSCRIPTEN} AND NOT "$ENV{EMSCRIPTEN}" STREQUAL "")
    list(APPEND roots "$ENV{EMSCRIPTEN}")
  endif()
  find_program(_vellumar_em_config em-config NO_CACHE)
  if(_vellumar_em_config)
    execute_process(COMMAND "${_vellumar_em_config}" EMSCRIPTEN_ROOT
      OUTPUT_VARIABLE root OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND NOT root STREQUAL "")
      list(APPEND roots "${root}")
    endif()
  endif()
  # emcc on PATH may be a link into the installation (Debian's /usr/bin/emcc is).
  find_program(_vellumar_emcc emcc NO_CACHE)
  if(_vellumar_emcc)
    file(REAL_PATH "${_vellumar_emcc}" emcc)
    get_filename_component(root "${emcc}" DIRECTORY)
    list(APPEND roots "${root}")
  endif()
  list(APPEND roots /usr/share/emscripten)
  foreach(root IN LISTS roots)
    if(EXISTS "${root}/${_vellumar_emscripten_tail}")
      set(${out} "${root}/${_vellumar_emscripten_tail}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  list(JOIN roots "\n  " tried)
  message(FATAL_ERROR "The browser build needs emscripten, and it was not found: no "
    "${_vellumar_emscripten_tail} under any of\n  ${tried}\n"
    "Install it (Debian: apt install emscripten), or set EMSDK to an emsdk checkout or "
    "EMSCRIPTEN to the emscripten directory, or put emcc on PATH.")
endfunction()

_vellumar_find_emscripten(_vellumar_emscripten_toolchain)
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_vellumar_emscripten_toolchain}")
else()
  include("${_vellumar_emscripten_toolchain}")
endif()
