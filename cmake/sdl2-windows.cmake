# SDL2 for the Windows build: built once from Debian's source package into the build tree
# (tools/build-sdl2-windows.sh) and found there; a rebuild of the tree finds it made.
set(VELLUMAR_SDL2_PREFIX ${PROJECT_BINARY_DIR}/sdl2/prefix)
if(NOT EXISTS ${VELLUMAR_SDL2_PREFIX}/.done)
  message(STATUS "Building SDL2 for Windows from Debian's source package (once)")
  execute_process(
    COMMAND bash ${PROJECT_SOURCE_DIR}/tools/build-sdl2-windows.sh ${PROJECT_BINARY_DIR}/sdl2
      ${VELLUMAR_SDL2_PREFIX}
    RESULT_VARIABLE sdl2_result)
  if(NOT sdl2_result EQUAL 0)
    message(FATAL_ERROR "SDL2 for Windows could not be built (logs in ${PROJECT_BINARY_DIR}/sdl2)")
  endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${VELLUMAR_SDL2_PREFIX})
set(SDL2_DIR ${VELLUMAR_SDL2_PREFIX}/lib/cmake/SDL2)
# The DLL that ships beside the executables.
set(VELLUMAR_SDL2_DLL ${VELLUMAR_SDL2_PREFIX}/bin/SDL2.dll)
