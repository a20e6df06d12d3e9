# Cross compiling for 64-bit Windows with Debian's mingw-w64 (its POSIX-threads flavour, for the
# C++ threads the window host uses); programs run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The compiler, wine and NSIS come from Debian's packages: whatever is missing is installed
# before anything is configured (once a run of cmake: this file is read again for each check).
if(NOT DEFINED ENV{VELLUMAR_WINDOWS_TOOLS_CHECKED})
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/setup-windows.sh
    RESULT_VARIABLE setup_result)
  if(NOT setup_result EQUAL 0)
    message(FATAL_ERROR "tools/setup-windows.sh could not install the Windows build's tools")
  endif()
  set(ENV{VELLUMAR_WINDOWS_TOOLS_CHECKED} 1)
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
