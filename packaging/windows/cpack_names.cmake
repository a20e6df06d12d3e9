# Each Windows package's own name: the installer is -setup.exe, the zip -win64.zip.
if(CPACK_GENERATOR MATCHES "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "vellumar-${CPACK_PACKAGE_VERSION}-setup")
endif()
