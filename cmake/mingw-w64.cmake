# Cross compiling for 64-bit Windows with Debian's mingw-w64 (its POSIX-threads flavour, for the
# C++ threads the window host uses); programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The compiler comes from Debian's packages: installed here before anything is configured.
if(NOT EXISTS /usr/bin/x86_64-w64-mingw32-g++-posix)
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/setup-windows.sh
    RESULT_VARIABLE setup_result)
  if(NOT setup_result EQUAL 0)
    message(FATAL_ERROR "tools/setup-windows.sh could not install the Windows build's tools")
  endif()
endif()
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
