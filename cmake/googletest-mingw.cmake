# GoogleTest and GoogleMock for the Windows tests, built from Debian's source of them
# (/usr/src/googletest, the googletest package) with the same cross compiler as the program:
# no prebuilt library for Windows exists to take, and none is fetched.
set(VELLUMAR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's source tree, built with the tests")
if(NOT EXISTS ${VELLUMAR_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest source in ${VELLUMAR_GOOGLETEST_SOURCE}: "
    "tools/setup-windows.sh installs Debian's googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${VELLUMAR_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own warnings are not ours to mend; optimised lightly, as the test code is.
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w -O1)
endforeach()
