# The hardening that distributions build their programs with, applied to what the packages
# ship: the executable, the window module and every library of the project linked into them.
# Included once those targets exist.

# vellumar_shipped_libraries(OUT TARGET...): the project's own libraries that TARGET... link,
# directly or through one another.
function(vellumar_shipped_libraries out)
  set(found "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(TARGET ${link} AND NOT link IN_LIST found)
        get_target_property(imported ${link} IMPORTED)
        get_target_property(type ${link} TYPE)
        if(NOT imported AND type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
          list(APPEND found ${link})
          list(APPEND pending ${link})
        endif()
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(hardened_binaries vellumar)
if(TARGET vellumar_console)
  list(APPEND hardened_binaries vellumar_console)
endif()
if(TARGET vellumar_window)
  list(APPEND hardened_binaries vellumar_window)
endif()
vellumar_shipped_libraries(hardened_libraries ${hardened_binaries})
# The window host's objects go into the module as objects, not as a library it links.
if(TARGET vellumar_sdl_objects)
  list(APPEND hardened_libraries vellumar_sdl_objects)
endif()

# Checked string and memory calls need the optimiser's object sizes, and the sanitizers watch
# the same calls in their own way: only optimised builds without them are fortified.
set(fortify "")
if(NOT VELLUMAR_SANITIZE)
  set(fortify "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
foreach(target IN LISTS hardened_binaries hardened_libraries)
  target_compile_options(${target} PRIVATE -fstack-protector-strong ${fortify})
endforeach()

# Relocations made read-only after loading, every symbol bound at start (the headless run binds
# only the C library's few), and the executable position-independent.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set_target_properties(vellumar PROPERTIES POSITION_INDEPENDENT_CODE ON)
if(WIN32)
  # Windows' own: a relocatable image at a random address, no executable data, and the stack
  # protector's run-time linked in (mingw keeps it in a library of its own).
  foreach(target IN LISTS hardened_binaries)
    target_link_options(${target} PRIVATE "LINKER:--dynamicbase" "LINKER:--nxcompat"
      "LINKER:--high-entropy-va" -fstack-protector-strong)
  endforeach()
else()
  foreach(target IN LISTS hardened_binaries)
    target_link_options(${target} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
  endforeach()
endif()
