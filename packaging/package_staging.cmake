# Run by cpack between staging the installed tree and packing it: what only one kind of
# package carries, and the Debian package's dependencies, computed from the staged binaries.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

if(CPACK_GENERATOR STREQUAL "DEB")
  # Debian keeps the licence's text once for every package, where the copyright file points;
  # the lintian overrides say why a tag is meant.
  configure_file("${CPACK_VELLUMAR_LINTIAN_OVERRIDES}"
    "${root}/${CPACK_VELLUMAR_DATADIR}/lintian/overrides/vellumar" COPYONLY)
  # The guide's pages are registered with the system's documentation index.
  configure_file("${CPACK_VELLUMAR_DOC_BASE}"
    "${root}/${CPACK_VELLUMAR_DATADIR}/doc-base/vellumar" COPYONLY)

  # The dependencies are those of the executable and the module as staged.
  file(GLOB_RECURSE staged LIST_DIRECTORIES false "${root}/*")
  set(binaries "")
  foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      list(APPEND binaries "${file}")
    endif()
  endforeach()
  if(NOT binaries)
    message(FATAL_ERROR "the staged tree holds no executable")
  endif()
  find_program(shlibdeps dpkg-shlibdeps REQUIRED)
  # dpkg-shlibdeps wants a source package's control file, which an empty one stands for.
  set(scratch "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
  file(REMOVE_RECURSE "${scratch}")
  file(WRITE "${scratch}/debian/control" "")
  execute_process(COMMAND "${shlibdeps}" -O ${binaries}
    WORKING_DIRECTORY "${scratch}"
    OUTPUT_VARIABLE substitutions ERROR_VARIABLE errors RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE "${scratch}")
  if(NOT status EQUAL 0 OR NOT substitutions MATCHES "shlibs:Depends=([^\n]+)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${errors}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
elseif(CPACK_GENERATOR STREQUAL "RPM")
  # RPM systems have no shared copy of the licences: the package brings its own.
  file(COPY "${CPACK_VELLUMAR_LICENSE}" DESTINATION "${root}/${CPACK_VELLUMAR_LICENSE_DIR}")
endif()
