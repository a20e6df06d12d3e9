# The installed tree: the program, its window module and data, the menu entry, the icons, the
# AppStream metainfo, the manual page and the user's guide; and the Debian package made of it.
# The program finds everything relative to its own executable, so the tree can be installed
# under any prefix and moved afterwards.

set(VELLUMAR_WINDOW_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/vellumar)
set(VELLUMAR_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vellumar)
set(VELLUMAR_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/vellumar)
set(VELLUMAR_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)

# A plain `cmake --install` strips the installed program as `--strip` would: the build tree
# keeps its debugging information, the installed tree has no use for it.
option(VELLUMAR_INSTALL_STRIP "Strip the program and its module when installing" ON)
if(VELLUMAR_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

install(TARGETS vellumar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vellumar_window)
  install(TARGETS vellumar_window LIBRARY DESTINATION ${VELLUMAR_WINDOW_INSTALL_DIR})
endif()
foreach(asset vgarus.fnt readme.txt)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/assets/${asset})
    install(FILES assets/${asset} DESTINATION ${VELLUMAR_DATA_INSTALL_DIR})
  endif()
endforeach()

install(FILES ${VELLUMAR_PACKAGING_DIR}/example.vellumar.Vellumar.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELLUMAR_PACKAGING_DIR}/example.vellumar.Vellumar.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 24 32 48 64 128 192 256 512)
  install(FILES assets/icons/hicolor/${size}x${size}/apps/vellumar.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES assets/icons/hicolor/scalable/apps/vellumar.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages are installed compressed, as Debian's are (-n: the same bytes on every build).
find_program(VELLUMAR_GZIP gzip)
if(VELLUMAR_GZIP)
  set(manual ${CMAKE_CURRENT_BINARY_DIR}/vellumar.1.gz)
  add_custom_command(OUTPUT ${manual}
    COMMAND ${VELLUMAR_GZIP} -9nc ${VELLUMAR_PACKAGING_DIR}/vellumar.1 > ${manual}
    DEPENDS ${VELLUMAR_PACKAGING_DIR}/vellumar.1 VERBATIM)
  add_custom_target(vellumar_manual ALL DEPENDS ${manual})
  install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${VELLUMAR_PACKAGING_DIR}/vellumar.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${VELLUMAR_PACKAGING_DIR}/copyright README.md docs/GUIDE.md docs/GUIDE.ru.md
  docs/HEADLESS.md
  DESTINATION ${VELLUMAR_DOC_INSTALL_DIR})
install(DIRECTORY docs/guide DESTINATION ${VELLUMAR_DOC_INSTALL_DIR} FILES_MATCHING PATTERN "*.png")

# The Debian package: `cpack -G DEB` in the build tree makes vellumar_<version>_amd64.deb.
set(CPACK_PACKAGE_NAME vellumar)
set(CPACK_PACKAGE_VENDOR "The Vellumar developers")
set(CPACK_PACKAGE_CONTACT "The Vellumar developers <maintainers@users.noreply.c-seed-073502ca.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "teaching program about trigonometric functions")
# The long description, its paragraphs apart; CPack indents it for the control file.
set(CPACK_PACKAGE_DESCRIPTION "Vellumar graphs functions of the form A*F(B*X+C), with F one of SIN, COS, TG
(tangent) and CTG (cotangent), on fixed axes, and analyses them in fourteen
lines: the derivative, the period, the least and greatest values, the zeros,
and the same function read as an oscillation. The analysis can be saved as a
text file. A help window and a demo complete it.

It is a faithful rebuild of a Russian DOS program: the same 640x480 screen in
16 colours, the same texts and keys. It runs in a window, or without one from
key scripts, writing PNG screens and report files.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window module is dlopened, not linked: shlibdeps sees its libraries all the same.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
