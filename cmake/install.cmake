# The installed tree: the program, its window module and data, the menu entry, the icons, the
# AppStream metainfo, the manual page, the changelog and the user's guide; and the Debian and RPM
# packages made of it. The program finds everything relative to its own executable, so the tree
# can be installed under any prefix and moved afterwards.

set(VELLUMAR_WINDOW_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/vellumar)
set(VELLUMAR_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/vellumar)
set(VELLUMAR_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/doc/vellumar)
set(VELLUMAR_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(VELLUMAR_ICON_SIZES 16 24 32 48 64 128 192 256 512)

# A plain `cmake --install` strips the installed program as `--strip` would: the build tree
# keeps its debugging information, the installed tree has no use for it.
option(VELLUMAR_INSTALL_STRIP "Strip the program and its module when installing" ON)
if(VELLUMAR_INSTALL_STRIP)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

install(TARGETS vellumar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(installed_binaries ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:vellumar>)
if(TARGET vellumar_window)
  install(TARGETS vellumar_window LIBRARY DESTINATION ${VELLUMAR_WINDOW_INSTALL_DIR})
  list(APPEND installed_binaries ${VELLUMAR_WINDOW_INSTALL_DIR}/$<TARGET_FILE_NAME:vellumar_window>)
endif()
# Stripping leaves the compilers' identification (.comment, from every object linked in, the
# C++ run-time's too): a stripped binary sheds it as well, as Debian's own packages do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(binary ${installed_binaries})
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
          message(FATAL_ERROR \"objcopy could not take .comment out of \${binary}\")
        endif()
      endforeach()
    endif()")
endif()

foreach(asset vgarus.fnt readme.txt)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/assets/${asset})
    install(FILES assets/${asset} DESTINATION ${VELLUMAR_DATA_INSTALL_DIR})
  endif()
endforeach()

# The menu entry and the metainfo share the program's name as their id: the project has no
# domain of its own for a reverse-DNS one yet, and the window's class (and its Wayland app id,
# the executable's name) then names its menu entry directly.
install(FILES ${VELLUMAR_PACKAGING_DIR}/vellumar.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELLUMAR_PACKAGING_DIR}/vellumar.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${VELLUMAR_ICON_SIZES})
  install(FILES assets/icons/hicolor/${size}x${size}/apps/vellumar.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES assets/icons/hicolor/scalable/apps/vellumar.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page and the changelog are installed compressed, as Debian's are (-n: the same
# bytes on every build).
find_program(VELLUMAR_GZIP gzip)
set(manual_suffix "")
if(VELLUMAR_GZIP)
  set(manual_suffix ".gz")
endif()
set(manual ${VELLUMAR_PACKAGING_DIR}/vellumar.1)
set(manual_ru ${VELLUMAR_PACKAGING_DIR}/vellumar.ru.1)
set(changelog ${VELLUMAR_PACKAGING_DIR}/changelog)
if(VELLUMAR_GZIP)
  foreach(name manual manual_ru changelog)
    get_filename_component(base ${${name}} NAME)
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${base}.gz
      COMMAND ${VELLUMAR_GZIP} -9nc ${${name}} > ${CMAKE_CURRENT_BINARY_DIR}/${base}.gz
      DEPENDS ${${name}} VERBATIM)
    set(${name} ${CMAKE_CURRENT_BINARY_DIR}/${base}.gz)
  endforeach()
  add_custom_target(vellumar_compressed_docs ALL DEPENDS ${manual} ${manual_ru} ${changelog})
endif()
install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The Russian page, for man -L ru: the same name in the language's own folder.
install(FILES ${manual_ru} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME vellumar.1${manual_suffix})

install(FILES ${VELLUMAR_PACKAGING_DIR}/copyright ${changelog} README.md docs/GUIDE.md
  docs/GUIDE.ru.md docs/HEADLESS.md
  DESTINATION ${VELLUMAR_DOC_INSTALL_DIR})
install(DIRECTORY docs/guide DESTINATION ${VELLUMAR_DOC_INSTALL_DIR} FILES_MATCHING PATTERN "*.png")

include(cmake/guide_pages.cmake)
install(FILES ${guide_pages} DESTINATION ${VELLUMAR_DOC_INSTALL_DIR})

# The packages: `cpack --preset deb` makes build/vellumar_<version>_<arch>.deb, `cpack --preset
# rpm` build/vellumar-<version>-<release>.<arch>.rpm, both from the same installed tree.
set(CPACK_PACKAGE_NAME vellumar)
set(CPACK_PACKAGE_VENDOR "The Vellumar developers")
# The project has no address of its own yet. A .invalid domain is reserved never to exist (RFC
# 2606), so nothing sent there reaches anybody else; README's Install section says what to put
# here, and what else to add, once the project has a home.
set(CPACK_PACKAGE_CONTACT "The Vellumar developers <vellumar@vellumar.invalid>")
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
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# What only one kind of package carries, and the Debian dependencies, are settled by this
# script between staging the tree and packing it.
set(CPACK_PRE_BUILD_SCRIPTS ${VELLUMAR_PACKAGING_DIR}/package_staging.cmake)
set(CPACK_VELLUMAR_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_VELLUMAR_DATADIR ${CMAKE_INSTALL_DATADIR})
set(CPACK_VELLUMAR_LICENSE_DIR ${CMAKE_INSTALL_DATADIR}/licenses/vellumar)
set(CPACK_VELLUMAR_LINTIAN_OVERRIDES ${VELLUMAR_PACKAGING_DIR}/lintian-overrides)
set(CPACK_VELLUMAR_DOC_BASE ${VELLUMAR_PACKAGING_DIR}/vellumar.doc-base)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack's own dpkg-shlibdeps run would also add ldconfig calls for the window module, which
# lies in a folder of its own where ldconfig never looks; the staging script computes the
# dependencies instead.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The RPM, for the distributions built on it. Its changelog is made from the Debian one, so
# the two never disagree.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE GPL-3.0-or-later)
set(CPACK_RPM_PACKAGE_GROUP Education)
set(CPACK_RPM_PACKAGE_SUMMARY "Teaching program about trigonometric functions")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_PACKAGE_RELOCATABLE ON)
set(CPACK_RPM_COMPRESSION_TYPE xz)
# The package owns its own folders only: the standard ones belong to the system.
set(rpm_share ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR})
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  ${rpm_share}/applications ${rpm_share}/metainfo ${rpm_share}/licenses
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/ru
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/ru/man1
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR}
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR}/ru
  ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR}/ru/LC_MESSAGES
  ${rpm_share}/icons ${rpm_share}/icons/hicolor)
foreach(size ${VELLUMAR_ICON_SIZES} scalable)
  if(size MATCHES "^[0-9]+$")
    set(size ${size}x${size})
  endif()
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    ${rpm_share}/icons/hicolor/${size} ${rpm_share}/icons/hicolor/${size}/apps)
endforeach()
set(CPACK_RPM_USER_FILELIST
  "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VELLUMAR_LICENSE_DIR}/LICENSE"
  "%lang(ru) ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR}/ru/LC_MESSAGES/vellumar.mo")
# No build-id links (the package has no debugging information to match them with), and the
# window module, which only the program loads, provides no library to other packages.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none
%global __provides_exclude_from ^${CPACK_PACKAGING_INSTALL_PREFIX}/${VELLUMAR_WINDOW_INSTALL_DIR}/.*$
Packager: ${CPACK_PACKAGE_CONTACT}")

# vellumar_rpm_changelog(OUTPUT): the Debian changelog's entries in the RPM's form,
# "* Wed Dec 23 2026 Name <address> - 1.0.0-1" and its items as "- " lines.
function(vellumar_rpm_changelog output)
  set(debian_changelog ${VELLUMAR_PACKAGING_DIR}/changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${debian_changelog})
  file(READ ${debian_changelog} text)
  # Semicolons would split the lines as a list: they travel as a control character.
  string(ASCII 31 semicolon)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(rpm_text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
      set(version ${CMAKE_MATCH_1})
      set(items "")
    elseif(line MATCHES "^  \\* (.+)$")
      string(APPEND items "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.+)$")
      string(APPEND items "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      string(APPEND rpm_text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} "
        "${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${version}-${CPACK_RPM_PACKAGE_RELEASE}\n${items}\n")
    endif()
  endforeach()
  string(REPLACE "${semicolon}" ";" rpm_text "${rpm_text}")
  # A spec file reads % as the start of a macro.
  string(REPLACE "%" "%%" rpm_text "${rpm_text}")
  file(WRITE ${output} "${rpm_text}")
endfunction()
vellumar_rpm_changelog(${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)

include(CPack)
